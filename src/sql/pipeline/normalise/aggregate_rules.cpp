// Rows of the later name table for aggregates written as plain calls (quantiles, approximate
// counts, list and set collection, JSON aggregation, any value) and for UNIFORM.
#include <algorithm>
#include <array>

#include "sql/dialect_semantics.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/function_vocabulary.hpp"
#include "sql/pipeline/kit/builders.hpp"
#include "sql/pipeline/kit/lowerings.hpp"
#include "sql/pipeline/kit/passes.hpp"
#include "sql/pipeline/normalise/builder_dispatch.hpp"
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

// PERCENTILE_xxx(fraction) WITHIN GROUP (ORDER BY x)
template <Kind K>
Expression within_group_percentile_node(Expression x, Expression fraction) {
  Ordered key;
  key.this_ = deep_copy(x);
  PercentileFunc p;
  p.this_ = std::move(x);
  p.percentile = std::move(fraction);
  WithinGroup w;
  w.this_ = Expression::make<K>(std::move(p));
  w.order_by.push_back(std::move(key));
  return Expression::make<Kind::WithinGroup>(std::move(w));
}

template <Kind K>
Outcome within_group_percentile_of(Expression x, Expression fraction) {
  return Outcome::done(within_group_percentile_node<K>(std::move(x), std::move(fraction)));
}

Outcome percentile_approx(Expression& node, const Pair& pair) {
  if (argc(node) < 2) return Outcome::decline();
  if (pair.to(kHiveFamily)) return renamed(node, "PERCENTILE_APPROX");
  if (pair.to(kTrinoFamily)) return renamed(node, "APPROX_PERCENTILE");
  // PostgreSQL's percentile is an ordered-set aggregate. The approximate percentile answers a value
  // of the set, as the discrete one does; the continuous one would interpolate between two.
  if (pair.to(kPostgresPair)) return within_group_percentile_of<Kind::PercentileDisc>(take_arg(node, 0), take_arg(node, 1));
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

template <Kind K>
Outcome ordered_set_percentile(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  if (!pair.to(DialectSet::of(D::PostgreSQL, D::Snowflake, D::Redshift))) return same_name(node);
  return within_group_percentile_of<K>(take_arg(node, 0), take_arg(node, 1));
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

// MIN and MAX of a condition are its AND and OR where booleans are numbers.
constexpr DialectSet kBooleansAsNumbers = DialectSet::of(D::MySQL, D::SQLite);
constexpr char kMin[] = "MIN";
constexpr char kMax[] = "MAX";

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

}  // namespace

Outcome trunc_rule(Expression& node, const Pair& pair) {
  const std::size_t n = argc(node);
  if (n > 2) return Outcome::decline();
  auto rename_in_place = [&](std::string_view name) {
    fn_of(node).name = std::string(name);
    return Outcome::done(std::move(node));
  };
  // A date's TRUNC is its day: the date calls' rules write it.
  if (n == 1 && pair.from(kTruncToDaySources) && !pair.to(kTruncToDaySources) && shows_date_or_time(arg(node, 0)))
    return Outcome::hand_on();
  // Nor a number: the target's TRUNC of the one would be wrong for the other.
  if (n == 1 && pair.from(kTruncToDaySources) && !pair.to(kTruncToDaySources) && !shows_number(arg(node, 0)))
    return Outcome::done(Result<Expression>(unexpected(
        Error::unsupported("TRUNC of a value that may be a date or a number", dialect_name(pair.target)))));
  // MySQL's TRUNCATE always takes its digits.
  if (n == 1 && pair.to(DialectSet::of(D::MySQL, D::SingleStore, D::TiDB)))
    return Outcome::done(call("TRUNCATE", args_of(take_arg(node, 0), int_lit(0))));
  if (pair.to(DialectSet::of(D::MySQL, D::Trino, D::Presto, D::Athena, D::SingleStore, D::TiDB)))
    return rename_in_place("TRUNCATE");
  if (pair.to(kClickHouse)) return rename_in_place("trunc");
  // Spark's TRUNC is a date's: a number is cut to a whole one by the cast, to places by nothing it has.
  if (pair.to(kSparkPair) && n == 2)
    return Outcome::done(Result<Expression>(unexpected(Error::unsupported("TRUNC to places", dialect_name(pair.target)))));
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
  // PostgreSQL cuts digits off NUMERIC only: a double is cast to it first.
  if (n == 2 && pair.to(kPostgreSQL) && !number_text(arg(node, 0)))
    fn_of(node).args[0] = cast_node(take_arg(node, 0), DataType(DataType::Decimal{}));
  return rename_in_place("TRUNC");
}

namespace {

bool is_simple_operand(const Expression& e) { return e.is(Kind::Literal) || e.is(Kind::Identifier) || e.is(Kind::Column); }
Expression operand(Expression e) { return is_simple_operand(e) ? std::move(e) : paren(std::move(e)); }

// A division that gives NULL instead of failing on a zero divisor.
Outcome try_divide(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  if (pair.to(kSparkPair)) return renamed(node, "TRY_DIVIDE");
  // Targets without the function get the guarded quotient that SAFE_DIVIDE is written as.
  if (!pair.to(kSnowflake) && !pair.to(kDuckDB))
    return Outcome::done(safe_division_for_target(take_arg(node, 0), take_arg(node, 1), pair));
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


// ---- node-kind rules of the typed aggregates, string aggregation and WITHIN GROUP

// Snowflake has no FILTER clause: the condition moves into the argument as IFF(c, x, NULL).
Outcome filter_for_snowflake(Expression& node, const Pair& pair) {
  if (!pair.to(kSnowflake)) return Outcome::decline();
  const CountFunc* c = node.get_if<Kind::Count>();
  const AggFunc* a = c ? nullptr : node.get_as<AggFunc>();
  if (!(c ? c->filter.has_value() : a && a->filter.has_value())) return Outcome::decline();
  return run_action(Action::AggregateFilterIntoIff, node, pair);
}

// DuckDB's COUNT_IF is NULL for a group whose condition is never true or false, where the
// other dialects count 0.
Outcome count_if_for_duckdb(Expression& node, const Pair& pair) {
  if (!pair.to(kDuckDB) || pair.from(kDuckDB)) return Outcome::decline();
  AggFunc& a = node.get<Kind::CountIf>();
  return Outcome::done(xform::count_if_sum(std::move(a.this_), a.distinct, std::move(a.filter)));
}

// COUNT_IF(DISTINCT c) counts the distinct true values of c (one at most): COUNT(DISTINCT CASE WHEN c
// THEN 1 END) says so in every dialect, where the targets' own forms of COUNT_IF drop the DISTINCT.
Outcome distinct_count_if_as_count(Expression& node, const Pair& pair) {
  AggFunc& a = node.get<Kind::CountIf>();
  if (!a.distinct || pair.source == pair.target) return Outcome::decline();
  return Outcome::done(xform::count_if_sum(std::move(a.this_), true, std::move(a.filter)));
}

// COUNT() counts rows where a dialect reads it (ClickHouse); elsewhere it is COUNT(*).
Outcome count_without_argument(Expression& node, const Pair& pair) {
  CountFunc& c = node.get<Kind::Count>();
  if (c.this_ || c.star || c.distinct || pair.to(kClickHouse)) return Outcome::decline();
  CountFunc rows = std::move(c);
  rows.star = true;
  return Outcome::done(Expression::make<Kind::Count>(std::move(rows)));
}

Outcome count_distinct_tuple(Expression& node, const Pair& pair) {
  const CountFunc& c = node.get<Kind::Count>();
  if (!c.distinct || !c.this_ || !c.this_->is(Kind::Tuple) ||
      !pair.to(DialectSet::of(D::PostgreSQL, D::DuckDB, D::Trino, D::Presto, D::SQLite)))
    return Outcome::decline();
  return run_action(Action::CountTupleNullGuard, node, pair);
}

template <Action A>
Outcome to_clickhouse(Expression& node, const Pair& pair) {
  return pair.to(kClickHouse) ? run_action(A, node, pair) : Outcome::decline();
}

Outcome approx_count_distinct_for_trino(Expression& node, const Pair& pair) {
  return pair.to(kTrinoFamily) ? run_action(Action::ApproxCountDistinctAsApproxDistinct, node, pair) : Outcome::decline();
}

Outcome bitwise_for_snowflake(Expression& node, const Pair& pair) {
  return pair.to(kSnowflake) ? run_action(Action::BitwiseAggCall, node, pair) : Outcome::decline();
}

// DuckDB's bitwise aggregates take integers only: a fractional cast is rounded to INT first.
Outcome bitwise_of_fraction_for_duckdb(Expression& node, const Pair& pair) {
  if (!pair.to(kDuckDB)) return Outcome::decline();
  const Cast* c = node.get_as<AggFunc>()->this_.get_if<Kind::Cast>();
  if (!c) return Outcome::decline();
  const DataType& t = c->to;
  const DataType::Custom* custom = t.get_if<DataType::Custom>();
  if (!(t.is<DataType::Float>() || t.is<DataType::Double>() || t.is<DataType::Decimal>() ||
        (custom && iequals(custom->name, "REAL"))))
    return Outcome::decline();
  return run_action(Action::BitwiseAggRounded, node, pair);
}

Outcome any_value_having_for_duckdb(Expression& node, const Pair& pair) {
  if (!pair.from(kBigQuery) || !pair.to(kDuckDB) || !node.get<Kind::AnyValue>().having_max) return Outcome::decline();
  return run_action(Action::AnyValueHavingMax, node, pair);
}

// Spark's ANY_VALUE keeps NULLs unless told otherwise; the other dialects skip them.
Outcome any_value_for_spark(Expression& node, const Pair& pair) {
  if (!pair.to(kSparkPair) || pair.from(kSparkPair) || node.get<Kind::AnyValue>().ignore_nulls) return Outcome::decline();
  return run_action(Action::AnyValueIgnoreNulls, node, pair);
}

Outcome first_ignoring_nulls_for_duckdb(Expression& node, const Pair& pair) {
  const std::optional<bool>& ignore = node.get<Kind::First>().ignore_nulls;
  if (!pair.to(kDuckDB) || !ignore || !*ignore) return Outcome::decline();
  return run_action(Action::FirstAsAnyValue, node, pair);
}

Outcome approx_quantile_for_snowflake(Expression& node, const Pair& pair) {
  return pair.to(kSnowflake) ? run_action(Action::ApproxQuantileAsApproxPercentile, node, pair) : Outcome::decline();
}

Outcome filter_wrapper_for_snowflake(Expression& node, const Pair& pair) {
  return pair.to(kSnowflake) ? run_action(Action::FilterIntoIff, node, pair) : Outcome::decline();
}

bool named(const Expression& e, std::string_view name) {
  if (const Function* f = e.get_if<Kind::Function>()) return iequals(f->name, name);
  if (const AggregateFunction* a = e.get_if<Kind::AggregateFunction>()) return iequals(a->name, name);
  return false;
}

Outcome within_group_array_agg(Expression& node, const Pair& pair) {
  if (!pair.from(kSnowflake) || !pair.to(DialectSet::of(D::DuckDB, D::Trino, D::Presto, D::PostgreSQL)) ||
      !node.get<Kind::WithinGroup>().this_.is(Kind::ArrayAgg))
    return Outcome::decline();
  return run_action(Action::ArrayAggWithinGroup, node, pair);
}

// SQLite reads ORDER BY inside an aggregate since 3.44: the ordering is kept rather than lost.
Outcome keeping_order_for_sqlite(Action action, Expression& node, const Pair& pair) {
  std::optional<std::vector<Ordered>> order;
  if (pair.to(kSQLite)) {
    if (GroupConcatFunc* g = node.get_if<Kind::GroupConcat>()) order = std::move(g->order_by);
    else if (StringAggFunc* sa = node.get_if<Kind::StringAgg>()) order = std::move(sa->order_by);
    else if (WithinGroup* w = node.get_if<Kind::WithinGroup>()) order = std::move(w->order_by);
  }
  Outcome o = run_action(action, node, pair);
  if (!order || o.tag() != Outcome::Tag::Done) return o;
  Result<Expression> r = std::move(o).take(node);
  if (r) {
    if (GroupConcatFunc* g = r->get_if<Kind::GroupConcat>()) g->order_by = std::move(order);
    else if (StringAggFunc* sa = r->get_if<Kind::StringAgg>()) sa->order_by = std::move(order);
    else if (WithinGroup* w = r->get_if<Kind::WithinGroup>()) w->order_by = std::move(*order);
  }
  return Outcome::done(std::move(r));
}

// PostgreSQL's STRING_AGG joins text only, where the other dialects' text aggregates read any
// value as its text: a value that may be no text is cast (the ORDER BY keeps the value's own
// type). With DISTINCT the ORDER BY would have to name the cast itself: that form is left as
// written, right for a text value.
void text_argument_for_postgres(Expression& value, bool distinct, bool ordered, const Pair& pair) {
  if (!pair.to(kPostgreSQL) || pair.source == pair.target || string_text(value) || (distinct && ordered)) return;
  if (const Cast* c = value.get_if<Kind::Cast>();
      c && (c->to.is<DataType::Text>() || c->to.is<DataType::VarChar>()))
    return;
  value = cast_node(std::move(value), DataType(DataType::Text{}));
}
// PostgreSQL reads DISTINCT with ORDER BY only where the ordering names the argument itself, which
// the cast to text is not, and the order of the texts would sort numbers as texts: the distinct
// values are gathered in their own order and joined, their NULLs left out as STRING_AGG leaves them.
std::optional<Expression> distinct_ordered_join_for_postgres(StringAggFunc& s, const Pair& pair) {
  if (!pair.to(kPostgreSQL) || pair.source == pair.target || !s.distinct || !s.order_by || s.order_by->empty() ||
      !s.separator || string_text(s.this_))
    return std::nullopt;
  for (const Ordered& o : *s.order_by)
    if (!(o.this_ == s.this_)) return std::nullopt;
  AggFunc a;
  a.this_ = s.this_.clone();
  a.distinct = true;
  a.order_by = std::move(*s.order_by);
  IsNull present;
  present.this_ = std::move(s.this_);
  present.not_ = true;
  Expression test = Expression::make<Kind::IsNull>(std::move(present));
  a.filter = s.filter ? binary<Kind::And>(std::move(*s.filter), std::move(test)) : std::move(test);
  return call("ARRAY_TO_STRING", args_of(Expression::make<Kind::ArrayAgg>(std::move(a)), std::move(*s.separator)));
}

template <typename Payload>
void text_argument_for_postgres(Payload& a, const Pair& pair) {
  text_argument_for_postgres(a.this_, a.distinct, a.order_by && !a.order_by->empty(), pair);
}

// LISTAGG ... WITHIN GROUP is rewritten for the dialects that do not read it (DuckDB knows LISTAGG
// but not its WITHIN GROUP); string_agg forms go for every target. An aggregate that lacks a
// separator comes back unchanged, ending the rules.
constexpr DialectSet kListAggWithinGroupReaders =
    DialectSet::of(D::PostgreSQL, D::MySQL, D::SQLite, D::Doris, D::StarRocks, D::SingleStore, D::DuckDB);
Outcome within_group_string_agg(Expression& node, const Pair& pair) {
  const Expression& w = node.get<Kind::WithinGroup>().this_;
  const bool string_form = w.is(Kind::StringAgg) || named(w, "STRING_AGG");
  const bool list_form = w.is(Kind::ListAgg) || named(w, "LISTAGG");
  if (!string_form &&
      !(list_form && pair.to(kListAggWithinGroupReaders)))
    return Outcome::decline();
  WithinGroup& g = node.get<Kind::WithinGroup>();
  if (StringAggFunc* sa = g.this_.get_if<Kind::StringAgg>())
    text_argument_for_postgres(sa->this_, sa->distinct, !g.order_by.empty(), pair);
  else if (ListAggFunc* la = g.this_.get_if<Kind::ListAgg>())
    text_argument_for_postgres(la->this_, la->distinct, !g.order_by.empty(), pair);
  Outcome o = keeping_order_for_sqlite(Action::StringAggByTarget, node, pair);
  if (o.tag() != Outcome::Tag::Done || !pair.to(kPostgreSQL)) return o;
  Result<Expression> r = std::move(o).take(node);
  if (StringAggFunc* sa = r ? r->get_if<Kind::StringAgg>() : nullptr)
    if (std::optional<Expression> joined = distinct_ordered_join_for_postgres(*sa, pair)) return Outcome::done(std::move(*joined));
  return Outcome::done(std::move(r));
}

// The targets whose exact percentiles read a fraction of 0 over a descending key as over an ascending
// one (DuckDB: PERCENTILE_CONT(0) WITHIN GROUP (ORDER BY n DESC) is the least value, not the
// greatest); other fractions they read as written.
constexpr DialectSet kPercentileZeroReadAscending = DialectSet::of(D::DuckDB);

// A fraction that is a written number equal to 0.
bool is_zero_fraction(const Expression& e) {
  const CompactText* t = number_text(e);
  if (!t || t->empty()) return false;
  return std::all_of(t->view().begin(), t->view().end(), [](char c) { return c == '0' || c == '.'; });
}

// Over a descending key there: the continuous one as the ascending quantile of 1 - p (the same value
// at every fraction); the discrete one at a fraction of 0 as the greatest value, which it is.
Outcome within_group_descending_percentile(Expression& node, const Pair& pair) {
  if (!pair.to(kPercentileZeroReadAscending) || pair.source == pair.target) return Outcome::decline();
  WithinGroup& g = node.get<Kind::WithinGroup>();
  if (g.order_by.size() != 1 || !g.order_by[0].desc) return Outcome::decline();
  Expression* fraction = nullptr;
  bool continuous = false;
  if (g.this_.is(Kind::PercentileCont) || g.this_.is(Kind::PercentileDisc)) {
    fraction = &g.this_.get_as<PercentileFunc>()->percentile;
    continuous = g.this_.is(Kind::PercentileCont);
  } else if (named(g.this_, "PERCENTILE_CONT") || named(g.this_, "PERCENTILE_DISC")) {
    std::vector<Expression>* args = nullptr;
    if (Function* f = g.this_.get_if<Kind::Function>()) args = &f->args;
    else if (AggregateFunction* a = g.this_.get_if<Kind::AggregateFunction>(); a && !a->distinct && !a->filter)
      args = &a->args;
    if (!args || args->size() != 1) return Outcome::decline();
    fraction = &args->front();
    continuous = named(g.this_, "PERCENTILE_CONT");
  }
  if (!fraction) return Outcome::decline();
  Expression key = std::move(g.order_by[0].this_);
  if (continuous) {
    Expression rest = binary<Kind::Sub>(int_lit(1), number_text(*fraction) ? std::move(*fraction) : paren(std::move(*fraction)));
    return Outcome::done(call("QUANTILE_CONT", args_of(std::move(key), std::move(rest))));
  }
  if (is_zero_fraction(*fraction)) return Outcome::done(call("MAX", args_of(std::move(key))));
  if (number_text(*fraction)) {
    g.order_by[0].this_ = std::move(key);
    return Outcome::decline();
  }
  // A computed fraction may come to 0: then the least fraction above it, whose first value over the
  // descending key is the greatest as well, and the fraction itself otherwise. The aggregate stays one
  // call, which a window or a filter may follow.
  if (std::optional<std::string_view> why = transforms::unrepeatable(*fraction))
    return Outcome::done(unexpected(Error::unsupported("PERCENTILE_DISC over a descending key of " + std::string(*why),
                                                       dialect_name(pair.target))));
  Expression zero = binary<Kind::Eq>(paren(deep_copy(*fraction)), int_lit(0));
  *fraction = case_node(std::nullopt, when_of(std::move(zero), num_lit("1E-300")), std::move(*fraction));
  g.order_by[0].this_ = std::move(key);
  return Outcome::done(std::move(node));
}

// The approximate percentiles written as ordered-set aggregates, each with the exact one it
// approximates: a target without the name computes the exact one.
struct ApproxOrderedSet {
  std::string_view name;
  bool discrete;
};
constexpr std::array kApproxOrderedSets{
    ApproxOrderedSet{"APPROX_PERCENTILE", false},
    ApproxOrderedSet{"APPROX_PERCENTILE_CONT", false},
    ApproxOrderedSet{"APPROX_PERCENTILE_DISC", true},
};

Outcome within_group_approx_percentile(Expression& node, const Pair& pair) {
  WithinGroup& g = node.get<Kind::WithinGroup>();
  std::vector<Expression>* args = nullptr;
  if (Function* f = g.this_.get_if<Kind::Function>()) args = &f->args;
  else if (AggregateFunction* a = g.this_.get_if<Kind::AggregateFunction>(); a && !a->distinct && !a->filter)
    args = &a->args;
  if (!args || args->size() != 1 || g.order_by.size() != 1) return Outcome::decline();
  for (const ApproxOrderedSet& row : kApproxOrderedSets) {
    if (!named(g.this_, row.name) || function_vocabulary::has(pair.target, row.name)) continue;
    PercentileFunc p;
    p.this_ = deep_copy(g.order_by[0].this_);
    p.percentile = std::move(args->front());
    g.this_ = row.discrete ? Expression::make<Kind::PercentileDisc>(std::move(p))
                           : Expression::make<Kind::PercentileCont>(std::move(p));
    if (Outcome o = within_group_descending_percentile(node, pair); !o.declined()) return o;
    return Outcome::done(std::move(node));
  }
  return Outcome::decline();
}

Outcome within_group_percentile(Expression& node, const Pair& pair) {
  const Expression& w = node.get<Kind::WithinGroup>().this_;
  if (!pair.to(kSparkPair | kTrinoFamily) ||
      !(w.is(Kind::PercentileCont) || named(w, "PERCENTILE_CONT") || named(w, "PERCENTILE_DISC")))
    return Outcome::decline();
  return run_action(Action::WithinGroupPercentileApprox, node, pair);
}

Outcome string_agg_node_by_target(Expression& node, const Pair& pair) {
  if (!pair.to(kMysqlFamily | kSQLite | kSparkPair)) return Outcome::decline();
  return keeping_order_for_sqlite(Action::StringAggByTarget, node, pair);
}

// A dialect's own GROUP_CONCAT is left as its author wrote it. PostgreSQL's transform writes it
// with the text cast STRING_AGG needs, and T-SQL's STRING_AGG has no DISTINCT to keep.
Outcome group_concat_node_by_target(Expression& node, const Pair& pair) {
  if (pair.source == pair.target || pair.to(kPostgresPair) ||
      (pair.to(kTsqlFamily) && node.get<Kind::GroupConcat>().distinct))
    return Outcome::decline();
  return keeping_order_for_sqlite(Action::GroupConcatByTarget, node, pair);
}


// ---- aggregates the parser keeps by name, and the JSON array constructors

// Snowflake has no FILTER clause, for the aggregates kept by name as for the typed ones. True
// when the node changed.
bool aggregate_filter_for_snowflake(Expression& node, const Pair& pair) {
  AggregateFunction& a = node.get<Kind::AggregateFunction>();
  if (!pair.to(kSnowflake) || !a.filter || a.args.empty()) return false;
  IfFunc f;
  f.condition = std::move(*a.filter);
  f.true_value = std::move(a.args[0]);
  f.false_value = null_node();
  f.original_name = "IFF";
  a.filter.reset();
  a.args[0] = Expression::make<Kind::IfFunc>(std::move(f));
  return true;
}

// Spark's KURTOSIS and SKEWNESS are the population's moments; DuckDB's are the sample's, with its
// population kurtosis by another name and the population skewness the sample's scaled by the count.
constexpr DialectSet kMomentsOfPopulation = DialectSet::of(D::Spark, D::Databricks);

std::optional<Outcome> moment_of_population(Expression& node, std::string_view name, const Pair& pair) {
  AggregateFunction& a = node.get<Kind::AggregateFunction>();
  if ((name != "KURTOSIS" && name != "SKEWNESS") || a.args.size() != 1 || a.distinct || a.filter ||
      !pair.from(kMomentsOfPopulation) || !pair.to(kDuckDB))
    return std::nullopt;
  if (name == "KURTOSIS") {
    a.name = "KURTOSIS_POP";
    return Outcome::done(std::move(node));
  }
  if (transforms::unrepeatable(a.args[0]))
    return Outcome::done(unexpected(Error::unsupported("SKEWNESS of a value that cannot be repeated", dialect_name(pair.target))));
  const Expression x = a.args[0].clone();
  auto count = [&] { return call("COUNT", args_of(x.clone())); };
  Expression scale = binary<Kind::Div>(paren(binary<Kind::Sub>(count(), int_lit(2))),
                                       call("SQRT", args_of(binary<Kind::Mul>(count(), paren(binary<Kind::Sub>(count(), int_lit(1)))))));
  return Outcome::done(binary<Kind::Mul>(std::move(node), std::move(scale)));
}

Outcome aggregate_by_name(Expression& node, const Pair& pair) {
  const bool moved = aggregate_filter_for_snowflake(node, pair);
  const AggregateFunction& a = node.get<Kind::AggregateFunction>();
  const std::string name = upper(a.name);
  // Where no rule of the name acts, the moved FILTER still changed the node.
  auto when = [&](bool holds, Action action) {
    return holds ? run_action(action, node, pair) : moved ? Outcome::keep() : Outcome::decline();
  };
  if (name == "CORR") return when(pair.from(kCorrNullWithoutSpread) && pair.to(kDuckDB), Action::NanAsNull);
  if (std::optional<Outcome> moment = moment_of_population(node, name, pair); moment && !moved) return std::move(*moment);
  if (name == "MAX_BY" || name == "MIN_BY")
    return when(pair.to(DialectSet::of(D::DuckDB, D::Spark, D::ClickHouse, D::Databricks)), Action::MaxByMinBy);
  if (name == "ARBITRARY" || name == "AGGREGATE" || name == "JSON_ARRAYAGG" || name == "JSON_AGG" || name == "JSONB_AGG" ||
      name == "JSON_GROUP_ARRAY" || name == "JSON_GROUP_OBJECT")
    return Outcome::hand_on(moved);
  if (name == "ARRAY_AGG") return when(pair.to(kHiveFamily), Action::ArrayAggAsCollectListAggregate);
  if (name == "PERCENTILE") return when(pair.to(DialectSet::of(D::DuckDB, D::Trino, D::Presto)), Action::PercentileByTarget);
  if (name == "COLLECT_SET")
    return when(pair.to(DialectSet::of(D::Snowflake, D::DuckDB, D::Trino, D::Presto)), Action::ArrayUniqueAggByTarget);
  if (name == "COLLECT_LIST")
    return when(pair.to(DialectSet::of(D::DuckDB, D::Trino, D::Presto)), Action::AggregateAsArrayAggSkipNulls);
  if (name == "JSON_OBJECT_AGG" || name == "JSONB_OBJECT_AGG") return when(pair.to(kDuckDB), Action::JsonGroupObjectCall);
  if (name == "PERCENTILE_CONT")
    return when(pair.from(kBigQuery) && pair.to(kDuckDB) && a.args.size() >= 2, Action::QuantileContCall);
  if (name == "APPROX_QUANTILES") return when(pair.from(kBigQuery) && pair.to(kDuckDB), Action::ApproxQuantileList);
  return moved ? Outcome::keep() : Outcome::decline();
}

bool state_source_nulls(std::vector<Ordered>& items, const Expression* skipped, const Pair& pair);

// JSON_AGG keeps NULL values: its keys keep the source's placement of NULL keys (MySQL's first
// ascending, last descending), where PostgreSQL's differs.
void nulls_first_where_unset(std::vector<Ordered>& items, const Pair& pair) { state_source_nulls(items, nullptr, pair); }

// PostgreSQL's JSON_AGG under the target's name; plain: the target's call takes no DISTINCT and no
// ORDER BY (MySQL's JSON_ARRAYAGG), so a call with either is refused rather than written unread.
struct JsonAggName {
  DialectSet targets;
  std::string_view name;
  bool plain;
};
constexpr std::array kJsonAggNames{
    JsonAggName{kDuckDB, "JSON_GROUP_ARRAY", false},
    JsonAggName{kMySQL, "JSON_ARRAYAGG", true},
};

Outcome aggregate_by_name_later(Expression& node, const Pair& pair) {
  AggregateFunction& a = node.get<Kind::AggregateFunction>();
  const std::string name = upper(a.name);
  if (name == "ARBITRARY" && a.args.size() == 1)
    return Outcome::done(any_value_call_for_dialect(std::move(a.args[0]), pair.target));
  // JSON_GROUP_ARRAY and JSON_GROUP_OBJECT read as aggregates, with their ORDER BY: PostgreSQL's
  // names take it too.
  if (name == "JSON_GROUP_ARRAY" && a.args.size() == 1 && pair.to(kPostgreSQL)) {
    a.name = "JSON_AGG";
    return Outcome::done(std::move(node));
  }
  if (name == "JSON_GROUP_OBJECT" && a.args.size() == 2 && pair.to(kPostgreSQL)) {
    a.name = "JSON_OBJECT_AGG";
    return Outcome::done(std::move(node));
  }
  if (name == "JSON_ARRAYAGG" && pair.to(kPostgreSQL)) {
    a.name = "JSON_AGG";
    nulls_first_where_unset(a.order_by, pair);
    return Outcome::done(std::move(node));
  }
  // Renamed in place, so that DISTINCT, FILTER and the ORDER BY of the call still decide its value.
  // DuckDB's JSON_GROUP_ARRAY is a macro, which takes none of them: the list is made by LIST instead.
  const bool modified = a.distinct || a.filter || !a.order_by.empty();
  if ((name == "JSON_AGG" || name == "JSONB_AGG") && a.args.size() == 1 && modified && pair.to(kDuckDB)) {
    a.name = "LIST";
    return Outcome::done(call("TO_JSON", args_of(std::move(node))));
  }
  if ((name == "JSON_AGG" || name == "JSONB_AGG") && a.args.size() == 1)
    for (const auto& [targets, target_name, plain] : kJsonAggNames)
      if (pair.to(targets)) {
        if (plain && (a.distinct || !a.order_by.empty()))
          return Outcome::done(Result<Expression>(unexpected(
              Error::unsupported("JSON_AGG with DISTINCT or ORDER BY", dialect_name(pair.target)))));
        a.name = target_name;
        return Outcome::done(std::move(node));
      }
  return Outcome::keep();
}

Outcome hand_on(Expression&, const Pair&) { return Outcome::hand_on(); }

Expression to_variant_array(std::vector<Expression> elements) {
  ArrayConstructor a;
  a.expressions = std::move(elements);
  return call("TO_VARIANT", args_of(Expression::make<Kind::ArrayFunc>(std::move(a))));
}

Outcome json_array_for_snowflake(Expression& node, const Pair& pair) {
  if (!pair.to(kSnowflake)) return Outcome::keep();
  if (VarArgFunc* v = node.get_if<Kind::JsonArray>()) return Outcome::done(to_variant_array(std::move(v->expressions)));
  JSONArray& j = node.get<Kind::JSONArray>();
  if (j.null_handling || j.return_type || j.strict) return Outcome::keep();
  return Outcome::done(to_variant_array(std::move(j.expressions)));
}

// The standard's JSON_ARRAYAGG (MySQL's, which keeps NULLs) under the name of the target's array
// aggregate, which keeps them too; an ordered one for DuckDB as a list, which its JSON_GROUP_ARRAY
// macro cannot order. A null clause or a returned type is the target's own reading: left as it is.
struct JsonArrayAggName {
  DialectSet targets;
  std::string_view name;
};
constexpr std::array kJsonArrayAggNames{
    JsonArrayAggName{kPostgreSQL, "JSON_AGG"},
    JsonArrayAggName{kSQLite, "JSON_GROUP_ARRAY"},
    JsonArrayAggName{kDuckDB, "JSON_GROUP_ARRAY"},
};

Outcome json_array_agg_by_target(Expression& node, const Pair& pair) {
  const JsonArrayAggName* row = nullptr;
  for (const JsonArrayAggName& r : kJsonArrayAggNames)
    if (pair.to(r.targets)) row = &r;
  if (!row) return Outcome::keep();
  JSONArrayAgg& j = node.get<Kind::JSONArrayAgg>();
  if (!pair.to(kPostgreSQL) && (j.null_handling || j.return_type || j.strict)) return Outcome::keep();
  AggregateFunction a;
  a.name = row->name;
  a.args = args_of(std::move(j.this_));
  if (j.order)
    if (OrderBy* o = j.order->get_if<Kind::OrderBy>()) {
      a.order_by = std::move(o->expressions);
      nulls_first_where_unset(a.order_by, pair);
    }
  if (pair.to(kDuckDB) && !a.order_by.empty()) {
    a.name = "LIST";
    return Outcome::done(call("TO_JSON", args_of(Expression::make<Kind::AggregateFunction>(std::move(a)))));
  }
  return Outcome::done(Expression::make<Kind::AggregateFunction>(std::move(a)));
}

// ---- aggregates into targets that lack them, Xor, and the NULL placement of ordered aggregates

// Doris and StarRocks read no XOR operator, so they get the AND/OR form like the rest.
constexpr DialectSet kXorReaders = DialectSet::of(D::MySQL, D::SingleStore);
// The engines that count distinct values only exactly; an exact count answers an approximate one.
constexpr DialectSet kExactCountOnly = DialectSet::of(D::PostgreSQL, D::MySQL, D::SQLite);
Outcome xor_for_target(Expression& node, const Pair& pair) {
  if (pair.to(kXorReaders)) return Outcome::decline();
  return run_action(Action::XorExpansion, node, pair);
}

bool places_nulls_first(NullOrdering p, bool desc) {
  switch (p) {
    case NullOrdering::NullsLast: return false;
    case NullOrdering::NullsLarge: return desc;
    case NullOrdering::NullsSmall: return !desc;
  }
  return false;
}

// An ordering item that leaves NULLs where the source puts them states the source's placement,
// so that a target that puts them elsewhere keeps the source's order; MySQL, which has no NULLS
// clause, sorts on the NULL test first (the other targets without one cannot order on a test).
bool state_source_nulls(std::vector<Ordered>& items, const Expression* skipped, const Pair& pair) {
  const NullOrdering from = dialect_semantics(pair.source).null_ordering;
  const NullOrdering to = dialect_semantics(pair.target).null_ordering;
  if (from == to) return false;
  const bool has_clause = build_generator_config(pair.target).nulls_ordering_supported;
  if (!has_clause && !pair.to(DialectSet::of(D::MySQL))) return false;
  bool changed = false;
  for (Ordered& o : items) {
    if (o.nulls_first || (skipped && o.this_ == *skipped)) continue;
    const bool first = places_nulls_first(from, o.desc);
    if (first == places_nulls_first(to, o.desc)) continue;
    o.nulls_first = first;
    changed = true;
  }
  if (changed && !has_clause) dialects::apply_order_flag_to_items(items, pair.target);
  return changed;
}

std::vector<Ordered>* aggregate_order(Expression& node) {
  auto of = [](std::optional<std::vector<Ordered>>& o) { return o ? &*o : nullptr; };
  switch (node.kind()) {
    case Kind::GroupConcat: return of(node.get<Kind::GroupConcat>().order_by);
    case Kind::StringAgg: return of(node.get<Kind::StringAgg>().order_by);
    case Kind::ListAgg: return of(node.get<Kind::ListAgg>().order_by);
    case Kind::ArrayAgg: return &node.get<Kind::ArrayAgg>().order_by;
    case Kind::WithinGroup: {
      // A percentile's ordering picks a value of the set: NULLs never take part.
      const Expression& inner = node.get<Kind::WithinGroup>().this_;
      if (inner.is(Kind::PercentileCont) || inner.is(Kind::PercentileDisc) || named(inner, "PERCENTILE_CONT") ||
          named(inner, "PERCENTILE_DISC"))
        return nullptr;
      return &node.get<Kind::WithinGroup>().order_by;
    }
    case Kind::AggregateFunction: return &node.get<Kind::AggregateFunction>().order_by;
    default: return nullptr;
  }
}

// The value of a string aggregation, which skips NULLs: a key that is the value orders no NULL.
const Expression* string_value(const Expression& node) {
  switch (node.kind()) {
    case Kind::GroupConcat: return &node.get<Kind::GroupConcat>().this_;
    case Kind::StringAgg: return &node.get<Kind::StringAgg>().this_;
    case Kind::ListAgg: return &node.get<Kind::ListAgg>().this_;
    case Kind::WithinGroup: return string_value(node.get<Kind::WithinGroup>().this_);
    case Kind::AggregateFunction: {
      const AggregateFunction& a = node.get<Kind::AggregateFunction>();
      const bool text = named(node, "STRING_AGG") || named(node, "LISTAGG") || named(node, "GROUP_CONCAT");
      return text && !a.args.empty() ? &a.args[0] : nullptr;
    }
    case Kind::Function: {
      const Function& f = node.get<Kind::Function>();
      const bool text = named(node, "STRING_AGG") || named(node, "LISTAGG") || named(node, "GROUP_CONCAT");
      return text && !f.args.empty() ? &f.args[0] : nullptr;
    }
    default: return nullptr;
  }
}

// MySQL has no FILTER clause: the condition moves into the argument, whose NULLs every aggregate
// but COUNT(*) skips.
Expression when_then(Expression condition, Expression value) {
  return case_node(std::nullopt, when_of(std::move(condition), std::move(value)), std::nullopt);
}

Outcome filter_into_case_for_mysql(Expression& node, const Pair& pair) {
  if (!pair.to(kMySQL)) return Outcome::decline();
  if (CountFunc* c = node.get_if<Kind::Count>()) {
    if (!c->filter) return Outcome::decline();
    Expression value = c->this_ && !c->star ? std::move(*c->this_) : int_lit(1);
    c->this_ = when_then(std::move(*c->filter), std::move(value));
    c->filter.reset();
    c->star = false;
    return Outcome::done(std::move(node));
  }
  auto move_in = [&](Expression& x, std::optional<Expression>& filter) {
    x = when_then(std::move(*filter), std::move(x));
    filter.reset();
    return Outcome::done(std::move(node));
  };
  if (GroupConcatFunc* g = node.get_if<Kind::GroupConcat>(); g && g->filter) return move_in(g->this_, g->filter);
  if (StringAggFunc* s = node.get_if<Kind::StringAgg>(); s && s->filter) return move_in(s->this_, s->filter);
  if (AggFunc* a = node.get_as<AggFunc>(); a && a->filter) return move_in(a->this_, a->filter);
  return Outcome::decline();
}

// PERCENTILE_CONT(fraction) WITHIN GROUP (ORDER BY x), over a new ordering key.
Expression within_group_cont(Expression x, Expression fraction) {
  return within_group_percentile_node<Kind::PercentileCont>(std::move(x), std::move(fraction));
}

bool plain_aggregate(const AggFunc& a) { return !a.distinct && !a.having_max && !a.limit; }

// The aggregated value of an aggregate that skips NULLs, its FILTER folded in.
Expression filtered_value(AggFunc& a) {
  if (!a.filter) return std::move(a.this_);
  Expression condition = std::move(*a.filter);
  a.filter.reset();
  return when_then(std::move(condition), std::move(a.this_));
}

// MySQL's STDDEV and VARIANCE are the population's; every other dialect's are the sample's.
template <Kind Population, Kind Sample>
Outcome deviation_between_conventions(Expression& node, const Pair& pair) {
  const DialectSet mysql = DialectSet::of(D::MySQL);
  if (pair.from(mysql) == pair.to(mysql)) return Outcome::decline();
  AggFunc a = std::move(*node.get_as<AggFunc>());
  a.name.reset();
  if (pair.to(mysql)) a.this_ = filtered_value(a);
  if (pair.from(mysql)) return Outcome::done(Expression::make<Population>(std::move(a)));
  return Outcome::done(Expression::make<Sample>(std::move(a)));
}

Outcome median_for_postgres(Expression& node, const Pair& pair) {
  AggFunc& a = node.get<Kind::Median>();
  if (!pair.to(kPostgresPair) || !plain_aggregate(a)) return Outcome::decline();
  return Outcome::done(within_group_cont(filtered_value(a), num_lit("0.5")));
}

// The first value of the group that is not NULL, for a PostgreSQL without ANY_VALUE: an array
// takes a value of any type, where MIN and MAX take only ordered ones.
Expression first_non_null(Expression x, std::vector<Ordered> order, std::optional<Expression> also_not_null) {
  AggFunc agg;
  Expression test = is_null_node(deep_copy(x));
  test.get<Kind::IsNull>().not_ = true;
  if (also_not_null) {
    Expression other = is_null_node(std::move(*also_not_null));
    other.get<Kind::IsNull>().not_ = true;
    test = binary<Kind::And>(std::move(test), std::move(other));
  }
  agg.this_ = std::move(x);
  agg.order_by = std::move(order);
  agg.filter = std::move(test);
  Subscript s;
  s.this_ = paren(Expression::make<Kind::ArrayAgg>(std::move(agg)));
  s.index = int_lit(1);
  return Expression::make<Kind::Subscript>(std::move(s));
}

Outcome any_value_for_lacking(Expression& node, const Pair& pair) {
  AggFunc& a = node.get<Kind::AnyValue>();
  if (!plain_aggregate(a) || a.ignore_nulls == false) return Outcome::decline();
  if (pair.to(kPostgreSQL)) return Outcome::done(first_non_null(filtered_value(a), {}, std::nullopt));
  if (pair.to(DialectSet::of(D::MySQL, D::SQLite))) return Outcome::done(call("MAX", args_of(filtered_value(a))));
  return Outcome::decline();
}

Outcome exact_count_distinct(Expression x) {
  CountFunc c;
  c.this_ = std::move(x);
  c.distinct = true;
  return Outcome::done(Expression::make<Kind::Count>(std::move(c)));
}

template <Kind K>
Outcome approx_count_for_exact(Expression& node, const Pair& pair) {
  AggFunc& a = node.get<K>();
  if (!pair.to(kExactCountOnly) || a.having_max || a.limit) return Outcome::decline();
  return exact_count_distinct(filtered_value(a));
}

template <Kind K, const char* Name>
Outcome logical_for_numbers(Expression& node, const Pair& pair) {
  AggFunc& a = node.get<K>();
  if (!pair.to(kBooleansAsNumbers) || !plain_aggregate(a)) return Outcome::decline();
  return Outcome::done(call(Name, args_of(filtered_value(a))));
}

// The aggregates kept by name that take a NULL in as an element, so that a NULL cannot stand for
// a row the FILTER drops.
constexpr std::array<std::string_view, 6> kNullKeepingAggregates{
    "JSON_AGG", "JSONB_AGG", "JSON_ARRAYAGG", "JSON_OBJECT_AGG", "JSONB_OBJECT_AGG", "JSON_OBJECTAGG"};

// The aggregates kept by name that the target has under no name.
Outcome lacking_by_name(Expression& node, const Pair& pair) {
  AggregateFunction& a = node.get<Kind::AggregateFunction>();
  const std::string name = upper(a.name);
  // MySQL has no FILTER: the first argument is NULL where the condition fails, which the
  // aggregates kept by name skip as a row.
  bool folded = false;
  if (a.filter && !a.args.empty() && pair.to(DialectSet::of(D::MySQL))) {
    if (std::find(kNullKeepingAggregates.begin(), kNullKeepingAggregates.end(), name) != kNullKeepingAggregates.end())
      return Outcome::done(Result<Expression>(unexpected(Error::unsupported(name + " with FILTER", dialect_name(pair.target)))));
    a.args[0] = when_then(std::move(*a.filter), std::move(a.args[0]));
    a.filter.reset();
    folded = true;
  }
  if (a.args.size() == 1 && pair.to(kBooleansAsNumbers) && !a.distinct && !a.limit &&
      (name == "BOOL_AND" || name == "LOGICAL_AND" || name == "BOOL_OR" || name == "LOGICAL_OR")) {
    const bool all = name == "BOOL_AND" || name == "LOGICAL_AND";
    if (a.filter) a.args[0] = when_then(std::move(*a.filter), std::move(a.args[0]));
    return Outcome::done(call(all ? "MIN" : "MAX", std::move(a.args)));
  }
  const bool plain = !a.filter && !a.distinct && a.order_by.empty() && !a.limit;
  if (!plain) return folded ? Outcome::done(std::move(node)) : Outcome::decline();
  if (a.args.size() == 2 && pair.to(kPostgreSQL) &&
      (name == "ARG_MIN" || name == "ARG_MAX")) {
    // The value at the least or greatest key, over the rows where neither is NULL.
    Ordered key;
    key.this_ = deep_copy(a.args[1]);
    key.desc = name == "ARG_MAX";
    std::vector<Ordered> order;
    order.push_back(std::move(key));
    return Outcome::done(first_non_null(std::move(a.args[0]), std::move(order), std::move(a.args[1])));
  }
  // A list of fractions asks for a list of values, which the ordered-set form gives differently.
  const bool one_fraction = a.args.size() == 2 && !a.args[1].is(Kind::Array) && !a.args[1].is(Kind::ArrayFunc) &&
                            !call_named(a.args[1], "ARRAY");
  // The approximate percentile of a value read as an aggregate by name takes the rules of its call.
  if (a.args.size() == 2 && (name == "APPROX_PERCENTILE" || name == "PERCENTILE_APPROX") &&
      pair.to(kPostgresPair | kDuckDB)) {
    Expression as_call = call(name, std::move(a.args));
    return percentile_approx(as_call, pair);
  }
  if (one_fraction && name == "PERCENTILE" && pair.to(kPostgreSQL))
    return Outcome::done(within_group_cont(std::move(a.args[0]), std::move(a.args[1])));
  // BigQuery's analytic PERCENTILE_CONT(x, f) OVER (...) in the ordered-set spelling.
  if (one_fraction && name == "PERCENTILE_CONT" && pair.from(kBigQuery) && pair.to(DialectSet::of(D::MySQL)))
    return Outcome::done(within_group_cont(std::move(a.args[0]), std::move(a.args[1])));
  return folded ? Outcome::done(std::move(node)) : Outcome::decline();
}

// MySQL's STD is its population deviation.
// What STD computes: the population's deviation in MySQL's family, the sample's in Spark's; a
// target that reads the name otherwise, or lacks it, gets the deviation by its own name.
constexpr DialectSet kStdOfPopulation = DialectSet::of(D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks);
constexpr DialectSet kStdOfSample = DialectSet::of(D::Spark, D::Databricks);

Outcome std_of_mysql(Expression& node, const Pair& pair) {
  if (argc(node) != 1) return Outcome::decline();
  // MySQL's own STD is written out by the deviation's name everywhere else.
  const bool population = pair.from(kStdOfPopulation) && pair.source != pair.target &&
                          (pair.from(DialectSet::of(D::MySQL)) || !pair.to(kStdOfPopulation));
  const bool sample = pair.from(kStdOfSample) && !pair.to(kStdOfSample);
  if (!population && !sample) return Outcome::decline();
  AggFunc a;
  a.this_ = take_arg(node, 0);
  return Outcome::done(population ? Expression::make<Kind::StddevPop>(std::move(a))
                                  : Expression::make<Kind::StddevSamp>(std::move(a)));
}

Outcome variance_pop(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || pair.to(kSnowflake)) return Outcome::decline();
  AggFunc a;
  a.this_ = take_arg(node, 0);
  return Outcome::done(Expression::make<Kind::VarPop>(std::move(a)));
}

// T-SQL's own names of the deviations and variances (STDEV, STDEVP, VAR, VARP) are the sample's
// and the population's statistics, which every other target writes by its own name.
template <Kind K>
Outcome tsql_statistic(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || !pair.from(kTsqlFamily) || pair.to(kTsqlFamily)) return Outcome::decline();
  AggFunc a;
  a.distinct = fn_of(node).distinct;
  a.this_ = take_arg(node, 0);
  return Outcome::done(Expression::make<K>(std::move(a)));
}

Outcome aggregate_function_arm(Expression& node, const Pair& pair) {
  return with_source_nulls(&aggregate_by_name, node, pair);
}
constexpr std::array kAggregateFunctionArm{&lacking_by_name, &aggregate_function_arm};
constexpr std::array kHandOnArm{&hand_on};
constexpr std::array kAggregateFunctionLater{&aggregate_by_name_later};
constexpr std::array kJsonArrayLater{&json_array_for_snowflake};
constexpr std::array kJsonArrayAggLater{&json_array_agg_by_target};

constexpr std::array kAggregateLaterRows{
    KindArm{Kind::AggregateFunction, kAggregateFunctionLater},
    KindArm{Kind::JsonArray, kJsonArrayLater},
    KindArm{Kind::JSONArray, kJsonArrayLater},
    KindArm{Kind::JSONArrayAgg, kJsonArrayAggLater},
};

// SUM and AVG of an untyped NULL for an engine that cannot pick their overload: the NULL as the exact
// numeric type, whose sum and average are NULL as the source's.
Outcome typed_null_of_numeric_aggregate(Expression& node, const Pair& pair) {
  AggFunc* a = node.get_as<AggFunc>();
  if (!a || !a->this_.is(Kind::Null) || !dialect_semantics(pair.target).numeric_aggregate_typed_null)
    return Outcome::decline();
  a->this_ = cast_node(null_node(), DataType(DataType::Decimal{}));
  return Outcome::keep();
}

constexpr std::array kFilteredAggregate{&filter_for_snowflake, &filter_into_case_for_mysql};

// The targets whose variances and standard deviations take no DISTINCT (as documented; MariaDB
// refuses the text): each value once cannot be asked of them. By node kind and by call name.
constexpr DialectSet kStatisticsWithoutDistinct = DialectSet::of(D::MySQL);
struct Statistic {
  Kind kind;
  std::string_view name;
};
constexpr std::array kStatistics{
    Statistic{Kind::Stddev, "STDDEV"},          Statistic{Kind::StddevPop, "STDDEV_POP"}, Statistic{Kind::StddevSamp, "STDDEV_SAMP"},
    Statistic{Kind::Variance, "VARIANCE"},      Statistic{Kind::VarPop, "VAR_POP"},       Statistic{Kind::VarSamp, "VAR_SAMP"},
    Statistic{Kind::Function, "STD"},
};
Outcome distinct_statistic_refused(Expression& node, const Pair& pair) {
  if (std::optional<Error> e = distinct_call_refused(node, pair)) return Outcome::done(Result<Expression>(unexpected(std::move(*e))));
  return Outcome::decline();
}
constexpr std::array kDeviationAggregate{&distinct_statistic_refused, &filter_for_snowflake, &filter_into_case_for_mysql};
constexpr std::array kNumericAggregate{&typed_null_of_numeric_aggregate, &filter_for_snowflake,
                                       &filter_into_case_for_mysql};
constexpr std::array kCountIfArm{&distinct_count_if_as_count, &filter_for_snowflake, &filter_into_case_for_mysql,
                                 &count_if_for_duckdb};
constexpr std::array kCountArm{&count_without_argument, &filter_for_snowflake, &filter_into_case_for_mysql, &count_distinct_tuple};
constexpr std::array kMedianArm{&filter_for_snowflake, &filter_into_case_for_mysql, &median_for_postgres};

constexpr std::array kApproxDistinctArm{&approx_count_for_exact<Kind::ApproxDistinct>, &filter_for_snowflake,
                                        &filter_into_case_for_mysql};
constexpr std::array kLogicalAndArm{&logical_for_numbers<Kind::LogicalAnd, kMin>, &filter_into_case_for_mysql};
constexpr std::array kLogicalOrArm{&logical_for_numbers<Kind::LogicalOr, kMax>, &filter_into_case_for_mysql};
constexpr std::array kXorArm{&xor_for_target};
constexpr std::array kVarianceArm{&distinct_statistic_refused, &to_clickhouse<Action::VarianceAsVarSamp>, &filter_for_snowflake,
                                  &deviation_between_conventions<Kind::VarPop, Kind::VarSamp>};
constexpr std::array kStddevArm{&distinct_statistic_refused, &to_clickhouse<Action::StddevAsStddevSamp>, &filter_for_snowflake,
                                &deviation_between_conventions<Kind::StddevPop, Kind::StddevSamp>};

constexpr std::array kApproxCountDistinctArm{&approx_count_distinct_for_trino, &approx_count_for_exact<Kind::ApproxCountDistinct>,
                                             &filter_into_case_for_mysql};
constexpr std::array kBitwiseArm{&bitwise_for_snowflake, &bitwise_of_fraction_for_duckdb};
constexpr std::array kAnyValueArm{&any_value_having_for_duckdb, &any_value_for_spark, &any_value_for_lacking};
constexpr std::array kFirstArm{&filter_for_snowflake, &first_ignoring_nulls_for_duckdb};
constexpr std::array kApproxQuantileArm{&approx_quantile_for_snowflake};
// A FILTER after WITHIN GROUP stays outside the call until that call is the target's aggregate; MySQL's
// then takes the condition into its argument, as it takes a FILTER of its own.
Outcome filter_wrapper_for_mysql(Expression& node, const Pair& pair) {
  if (!pair.to(kMySQL)) return Outcome::decline();
  Filter& f = node.get<Kind::Filter>();
  std::optional<Expression>* slot = nullptr;
  if (GroupConcatFunc* g = f.this_.get_if<Kind::GroupConcat>()) slot = &g->filter;
  else if (StringAggFunc* sa = f.this_.get_if<Kind::StringAgg>()) slot = &sa->filter;
  else if (CountFunc* c = f.this_.get_if<Kind::Count>()) slot = &c->filter;
  else if (AggFunc* a = f.this_.get_as<AggFunc>()) slot = &a->filter;
  if (!slot || *slot) return Outcome::decline();
  *slot = std::move(f.expression);
  Expression inner = std::move(f.this_);
  node = std::move(inner);
  return filter_into_case_for_mysql(node, pair);
}
constexpr std::array kFilterArm{&filter_wrapper_for_snowflake, &filter_wrapper_for_mysql};
Outcome within_group_rules(Expression& node, const Pair& pair) {
  for (Rule rule : {&within_group_array_agg, &within_group_string_agg, &within_group_approx_percentile,
                    &within_group_descending_percentile, &within_group_percentile}) {
    Outcome o = rule(node, pair);
    if (!o.declined()) return o;
  }
  return Outcome::decline();
}
Outcome within_group_arm(Expression& node, const Pair& pair) { return with_source_nulls(&within_group_rules, node, pair); }
constexpr std::array kWithinGroupArm{&within_group_arm};
// The dialects whose STRING_AGG without a separator joins with a comma; a target that needs the
// separator is given it.
constexpr DialectSet kStringAggCommaByDefault = DialectSet::of(D::BigQuery, D::DuckDB);

// The targets whose text aggregate reads a LIMIT among its arguments (MySQL's GROUP_CONCAT as MariaDB
// reads it); elsewhere the limit has no place and the call is refused rather than joining every value.
constexpr DialectSet kTextAggregateLimitReaders = DialectSet::of(D::BigQuery, D::MySQL);

// GROUP_CONCAT keeps its LIMIT only where it stays GROUP_CONCAT: the STRING_AGG it becomes elsewhere
// carries none over.
constexpr DialectSet kGroupConcatLimitReaders = DialectSet::of(D::Generic, D::MySQL);

Outcome string_agg_arm(Expression& node, const Pair& pair) {
  if (node.get<Kind::StringAgg>().limit && !pair.to(kTextAggregateLimitReaders))
    return Outcome::done(Result<Expression>(unexpected(Error::unsupported("STRING_AGG with LIMIT", dialect_name(pair.target)))));
  if (StringAggFunc& s = node.get<Kind::StringAgg>(); !s.separator && pair.from(kStringAggCommaByDefault))
    s.separator = str_lit(",");
  if (std::optional<Expression> joined = distinct_ordered_join_for_postgres(node.get<Kind::StringAgg>(), pair))
    return Outcome::done(std::move(*joined));
  text_argument_for_postgres(node.get<Kind::StringAgg>(), pair);
  if (Outcome o = filter_into_case_for_mysql(node, pair); !o.declined()) {
    Result<Expression> r = std::move(o).take(node);
    if (!r) return Outcome::done(std::move(r));
    node = std::move(*r);
  }
  return with_source_nulls(&string_agg_node_by_target, node, pair);
}
Outcome group_concat_arm(Expression& node, const Pair& pair) {
  if (node.get<Kind::GroupConcat>().limit && !pair.to(kGroupConcatLimitReaders))
    return Outcome::done(Result<Expression>(unexpected(Error::unsupported("GROUP_CONCAT with LIMIT", dialect_name(pair.target)))));
  if (Outcome o = filter_into_case_for_mysql(node, pair); !o.declined()) {
    Result<Expression> r = std::move(o).take(node);
    if (!r) return Outcome::done(std::move(r));
    node = std::move(*r);
  }
  return with_source_nulls(&group_concat_node_by_target, node, pair);
}
Outcome list_agg_arm(Expression& node, const Pair& pair) {
  text_argument_for_postgres(node.get<Kind::ListAgg>(), pair);
  return with_source_nulls([](Expression&, const Pair&) { return Outcome::decline(); }, node, pair);
}
constexpr std::array kStringAggArm{&string_agg_arm};
constexpr std::array kListAggArm{&list_agg_arm};
constexpr std::array kGroupConcatArm{&group_concat_arm};

constexpr std::array kAggregateArmRows{
    KindArm{Kind::Sum, kNumericAggregate},
    KindArm{Kind::Avg, kNumericAggregate},
    KindArm{Kind::Min, kFilteredAggregate},
    KindArm{Kind::Max, kFilteredAggregate},
    KindArm{Kind::CountIf, kCountIfArm},
    KindArm{Kind::StddevPop, kDeviationAggregate},
    KindArm{Kind::StddevSamp, kDeviationAggregate},
    KindArm{Kind::VarPop, kDeviationAggregate},
    KindArm{Kind::VarSamp, kDeviationAggregate},
    KindArm{Kind::Median, kMedianArm},
    KindArm{Kind::Mode, kFilteredAggregate},
    KindArm{Kind::Last, kFilteredAggregate},
    KindArm{Kind::ApproxDistinct, kApproxDistinctArm},
    KindArm{Kind::LogicalAnd, kLogicalAndArm},
    KindArm{Kind::LogicalOr, kLogicalOrArm},
    KindArm{Kind::Xor, kXorArm},
    KindArm{Kind::ListAgg, kListAggArm},
    KindArm{Kind::Count, kCountArm},
    KindArm{Kind::Variance, kVarianceArm},
    KindArm{Kind::Stddev, kStddevArm},
    KindArm{Kind::ApproxCountDistinct, kApproxCountDistinctArm},
    KindArm{Kind::BitwiseAndAgg, kBitwiseArm},
    KindArm{Kind::BitwiseOrAgg, kBitwiseArm},
    KindArm{Kind::BitwiseXorAgg, kBitwiseArm},
    KindArm{Kind::AnyValue, kAnyValueArm},
    KindArm{Kind::First, kFirstArm},
    KindArm{Kind::ApproxQuantile, kApproxQuantileArm},
    KindArm{Kind::Filter, kFilterArm},
    KindArm{Kind::WithinGroup, kWithinGroupArm},
    KindArm{Kind::StringAgg, kStringAggArm},
    KindArm{Kind::GroupConcat, kGroupConcatArm},
    KindArm{Kind::AggregateFunction, kAggregateFunctionArm},
    KindArm{Kind::JsonArray, kHandOnArm},
    KindArm{Kind::JSONArray, kHandOnArm},
    KindArm{Kind::JSONArrayAgg, kHandOnArm},
};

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
constexpr std::array kVariancePop{&variance_pop};
constexpr std::array kStd{&std_of_mysql};
constexpr std::array kStdev{&tsql_statistic<Kind::StddevSamp>};
constexpr std::array kStdevp{&tsql_statistic<Kind::StddevPop>};
constexpr std::array kVar{&tsql_statistic<Kind::VarSamp>};
constexpr std::array kVarp{&tsql_statistic<Kind::VarPop>};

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
    NameArm{"VARIANCE_POP", kVariancePop},
    NameArm{"STD", kStd},
    NameArm{"STDEV", kStdev},
    NameArm{"STDEVP", kStdevp},
    NameArm{"VAR", kVar},
    NameArm{"VARP", kVarp},
};

// The pair tests the FILTER rules begin with, as data: they sit in the arm of every aggregate.
constexpr std::array kGates{
    RuleGate{&filter_for_snowflake, sets::kAny, kSnowflake},
    RuleGate{&filter_into_case_for_mysql, sets::kAny, kMySQL},
};

// The node tests the rules of the common aggregates begin with, as data: nearly every aggregate
// has no FILTER, no NULL argument and no tuple to count.
bool sums_a_bare_null(const Expression& node) {
  const AggFunc* a = node.get_as<AggFunc>();
  return a && a->this_.is(Kind::Null);
}
bool has_aggregate_filter(const Expression& node) {
  if (const CountFunc* c = node.get_if<Kind::Count>()) return c->filter.has_value();
  if (const GroupConcatFunc* g = node.get_if<Kind::GroupConcat>()) return g->filter.has_value();
  if (const StringAggFunc* s = node.get_if<Kind::StringAgg>()) return s->filter.has_value();
  const AggFunc* a = node.get_as<AggFunc>();
  return a && a->filter.has_value();
}
bool counts_distinct_tuple(const Expression& node) {
  const CountFunc* c = node.get_if<Kind::Count>();
  return c && c->distinct && c->this_ && c->this_->is(Kind::Tuple);
}
constexpr std::array kScreens{
    RuleScreen{&typed_null_of_numeric_aggregate, &sums_a_bare_null},
    RuleScreen{&filter_for_snowflake, &has_aggregate_filter},
    RuleScreen{&filter_into_case_for_mysql, &has_aggregate_filter},
    RuleScreen{&count_distinct_tuple, &counts_distinct_tuple},
};

}  // namespace

// The NULL placement is settled first; then the rest of the node's rules. A node that none of
// them rewrites is still the answer, since its ordering changed.
Outcome with_source_nulls(Rule rest, Expression& node, const Pair& pair) {
  std::vector<Ordered>* items = aggregate_order(node);
  const bool changed =
      items && !items->empty() && pair.source != pair.target && state_source_nulls(*items, string_value(node), pair);
  Outcome o = rest(node, pair);
  if (changed && o.declined()) return Outcome::done(std::move(node));
  return o;
}

const std::span<const NameArm> kAggregateNames{kRows.data(), kRows.size()};
std::optional<Error> distinct_call_refused(const Expression& node, const Pair& pair) {
  if (!pair.to(kStatisticsWithoutDistinct)) return std::nullopt;
  const Function* f = node.get_if<Kind::Function>();
  const AggFunc* a = f ? nullptr : node.get_as<AggFunc>();
  if (!(f ? f->distinct : a && a->distinct)) return std::nullopt;
  const std::string name = f ? upper_name(f->name) : std::string();
  for (const Statistic& s : kStatistics) {
    if (f ? s.name == name : s.kind == node.kind())
      return Error::unsupported(std::string(s.name) + " with DISTINCT", dialect_name(pair.target));
  }
  return std::nullopt;
}

const std::span<const KindArm> kAggregateArms{kAggregateArmRows.data(), kAggregateArmRows.size()};
const std::span<const RuleGate> kAggregateArmGates{kGates.data(), kGates.size()};
const std::span<const RuleScreen> kAggregateArmScreens{kScreens.data(), kScreens.size()};
const std::span<const KindArm> kAggregateLaterArms{kAggregateLaterRows.data(), kAggregateLaterRows.size()};

}  // namespace vernatic::normalise
