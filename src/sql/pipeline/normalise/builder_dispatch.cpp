// The numbered builders and their dispatch. Each builder is a small function from the node to its
// replacement; the table at the end maps action numbers to them.
#include "sql/pipeline/normalise/builder_dispatch.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/ascii.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/pipeline/kit/builders.hpp"
#include "sql/pipeline/kit/date_formats.hpp"
#include "sql/pipeline/kit/date_parts.hpp"
#include "sql/pipeline/kit/dialect_sets.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/readers.hpp"
#include "sql/pipeline/normalise/json_paths.hpp"
#include "sql/pipeline/normalise/normaliser.hpp"
#include "sql/pipeline/normalise/type_names.hpp"

namespace vernatic::normalise {
namespace {

using namespace sets;
using DT = DataType;
using Built = Result<Expression>;
using Builder = Built (*)(Expression node, const Pair& pair);

// Error for a builder that receives a node of another kind than its action is bound to. Builders
// that treat the kind as an invariant answer with this; the others hand the node back unchanged.
// The mismatch travels as an error result, not as an exception, so the caller sees it like a
// failed rewrite.
Built unreachable(std::string_view kind) {
  return unexpected(Error::internal("internal error: entered unreachable code: action only triggered for " + std::string(kind) +
                         " expressions"));
}

// Sets of one dialect or a few, for the places where the shared families are too wide. The
// builders test them with pair.to and pair.from and join them with |, so a set of one reads the
// same as a family.
constexpr DialectSet kDoris = DialectSet::of(D::Doris);
constexpr DialectSet kStarRocks = DialectSet::of(D::StarRocks);
constexpr DialectSet kTsql = DialectSet::of(D::TSQL);
constexpr DialectSet kPresto = DialectSet::of(D::Presto);
constexpr DialectSet kTrino = DialectSet::of(D::Trino);
constexpr DialectSet kPgLike = DialectSet::of(D::PostgreSQL, D::Materialize, D::RisingWave);
constexpr DialectSet kMysqlDorisStarrocks = DialectSet::of(D::MySQL, D::Doris, D::StarRocks);

// Type nodes are built fresh on each call because a DataType is moved into the tree it ends up in;
// one shared constant could not be handed out that way.
DataType double_type() { return DataType(DT::Double{}); }
// The third field set to true marks the type as REAL; tsql_type_names reads the same mark as
// real_spelling.
DataType real_type() { return DataType(DT::Float{std::nullopt, std::nullopt, true}); }
DataType varchar_type() { return DataType(DT::VarChar{}); }
DataType text_type() { return DataType(DT::Text{}); }
DataType int_type() { return DataType(DT::Int{}); }

// Null when the node is no generic call. The pointer, like the payload pointers the builders take
// from get_if, points into the node: it is good only while the node stays where it is, so
// arguments are moved out before the node is returned or replaced.
Function* fn_of(Expression& node) { return node.get_if<Kind::Function>(); }

// Wraps one operand in a node kind whose payload is UnaryFunc. K must be such a kind, for instance
// Length, TimeToUnix or Cardinality below.
template <Kind K>
Expression unary_of(Expression x) {
  UnaryFunc f;
  f.this_ = std::move(x);
  return Expression::make<K>(std::move(f));
}

// Builds the IS NOT NULL test that the array builders use as an aggregate filter. The operand is
// taken by value, so a caller that still needs it passes a clone.
Expression is_not_null(Expression x) {
  IsNull n;
  n.this_ = std::move(x);
  n.not_ = true;
  return Expression::make<Kind::IsNull>(std::move(n));
}

Expression is_null_of(Expression x) {
  IsNull n;
  n.this_ = std::move(x);
  return Expression::make<Kind::IsNull>(std::move(n));
}

// An IfFunc with an optional ELSE. original_name carries the spelling a target wants for the call:
// safe_division_for_target passes "IFF" for Snowflake and leaves it out elsewhere.
Expression if_node(Expression condition, Expression yes, std::optional<Expression> no,
                   std::optional<std::string> original_name = std::nullopt) {
  IfFunc f;
  f.condition = std::move(condition);
  f.true_value = std::move(yes);
  f.false_value = std::move(no);
  f.original_name = std::move(original_name);
  return Expression::make<Kind::IfFunc>(std::move(f));
}

// IFF(c, x, NULL): the value where the condition holds and NULL elsewhere. Inside an aggregate
// that skips NULLs this does the work of FILTER, which is how filter_into_iff and
// aggregate_filter_into_iff use it.
Expression iff(Expression c, Expression x) { return call("IFF", args_of(std::move(c), std::move(x), null_node())); }

Expression at_zone(Expression x, Expression zone) {
  AtTimeZone a;
  a.this_ = std::move(x);
  a.zone = std::move(zone);
  return Expression::make<Kind::AtTimeZone>(std::move(a));
}

// An interval whose unit is part of the text, as in INTERVAL '1 MONTH'; the unit field stays
// unset. interval_node, used elsewhere, takes the unit as a separate value.
Expression text_interval(std::string text) {
  Expression node = Expression::make<Kind::Interval>();
  node.get<Kind::Interval>().this_ = Expression::string_literal_owned(std::move(text));
  return node;
}

// CAST('1970-01-01' AS DATE), the day from which date_from_unix_date counts and on which
// time_truncation_on_date places a bare time.
Expression epoch_date() { return cast_node(str_lit("1970-01-01"), date_type()); }

// One of the eight units written out; DAY for any other text.
IntervalUnit listed_unit(std::string_view u) {
  // The names are compared exactly, in upper case, so the caller upper-cases the word first, as
  // ts_or_ds_add does.
  static constexpr std::pair<std::string_view, IntervalUnit> kUnits[] = {
      {"YEAR", IntervalUnit::Year}, {"QUARTER", IntervalUnit::Quarter}, {"MONTH", IntervalUnit::Month},
      {"WEEK", IntervalUnit::Week}, {"DAY", IntervalUnit::Day},         {"HOUR", IntervalUnit::Hour},
      {"MINUTE", IntervalUnit::Minute}, {"SECOND", IntervalUnit::Second},
  };
  for (const auto& [name, unit] : kUnits)
    if (u == name) return unit;
  // An unknown word does not fail here. A caller that must tell DAY from a word it cannot read has
  // to check the text itself.
  return IntervalUnit::Day;
}

// Replaces from left to right without reading the replacement again, so an inserted text that
// contains the searched one is not replaced a second time. The searched text must not be empty:
// pos would then stop moving forward and the loop would not end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t pos = 0;
  for (std::size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(text, pos, hit - pos);
    out.append(to);
  }
  // The rest after the last hit, or the whole text when there was none.
  out.append(text, pos, std::string::npos);
  return out;
}

// ---------------------------------------------------------------- generic calls

Built series_from_exclusive_range(Expression node, const Pair& pair) {
  // The source's range stops before its end, while the series calls of several targets include it.
  // The end is therefore moved by one for the inclusive targets and passed on as it is for those
  // whose call is exclusive too.
  Function* f = fn_of(node);
  // Without both a start and an end there is nothing to convert, so the call stays as it came.
  if (!f || f->args.size() < 2) return node;
  std::vector<Expression>& a = f->args;
  // Builds the target's call from the start, the given end and the step if the source had one. It
  // moves the arguments out, so it may run once per node; each branch below returns straight after
  // it.
  auto with_step = [&](std::string_view name, Expression end) {
    std::vector<Expression> out = args_of(std::move(a[0]), std::move(end));
    if (a.size() >= 3) out.push_back(std::move(a[2]));
    return call(name, std::move(out));
  };
  // The last element before the end is one nearer the start: past it for a step that counts down.
  const std::optional<std::int64_t> step = a.size() >= 3 ? numeric_literal_sign_value(a[2]) : std::nullopt;
  // Down only when the step is a number written in the query and negative. A step given by a
  // column or an expression has no sign to read here and is handled like a step that counts up.
  const bool down = step && *step < 0;
  // Turns an exclusive end into an inclusive one. A range from 1 to 10 becomes GENERATE_SERIES(1,
  // 10 - 1); a range from 10 to 0 by -1 becomes GENERATE_SERIES(10, 0 + 1, -1). Subtracting in the
  // second case would add 0 and -1 to the rows.
  auto minus_one = [down](Expression x) {
    return down ? binary<Kind::Add>(std::move(x), int_lit(1)) : binary<Kind::Sub>(std::move(x), int_lit(1));
  };
  if (pair.to(kPostgresPair | kSQLite | kMySQL)) return with_step("GENERATE_SERIES", minus_one(std::move(a[1])));
  if (pair.to(kBigQuery)) return with_step("GENERATE_ARRAY", minus_one(std::move(a[1])));
  // Snowflake's and, below, DuckDB's range exclude their end as the source does, so no correction
  // is made.
  if (pair.to(kSnowflake)) return with_step("ARRAY_GENERATE_RANGE", std::move(a[1]));
  if (pair.to(kDuckDB)) return with_step("RANGE", std::move(a[1]));
  if (pair.to(kTrinoPair)) return with_step("SEQUENCE", subtract_one(a[1]));
  // For other targets the name and the arguments go through as they came; nothing has been moved
  // out at this point.
  return call(f->name, std::move(f->args));
}

// Reduces a call to its first argument cast to DATE; the function name disappears.
Built first_argument_as_date(Expression node, const Pair&) {
  Function* f = fn_of(node);
  if (!f || f->args.empty()) return node;
  return cast_node(std::move(f->args[0]), date_type());
}

// Adds the 'g' option, without which the target's REGEXP_REPLACE changes only the first match
// while the source's call changes every one.
Built regexp_replace_global(Expression node, const Pair&) {
  Function* f = fn_of(node);
  if (!f || f->args.size() < 3) return node;
  return call("REGEXP_REPLACE", args_of(std::move(f->args[0]), std::move(f->args[1]), std::move(f->args[2]), str_lit("g")));
}

// One builder per name, chosen at compile time, because the table holds plain function pointers
// and a pointer cannot carry the name along.
template <std::size_t N>
struct Rename {
  // The position in this array is the template argument used in make_table: Rename<0>, Rename<1>
  // and Rename<2>. A name inserted before the end would silently move those actions to other
  // names, so new ones belong at the end.
  static constexpr std::array<std::string_view, 3> kNames{"ANY_VALUE", "APPROX_COUNT_DISTINCT", "REPEATED_COUNT"};
  static Built build(Expression node, const Pair&) {
    Function* f = fn_of(node);
    if (!f) return node;
    return call(kNames[N], std::move(f->args));
  }
};

Built time_bucket_call(Expression node, const Pair&) {
  Function* f = fn_of(node);
  if (!f) return node;
  return call("TIME_BUCKET", std::move(f->args));
}

Built json_parse_call(Expression node, const Pair&) {
  Function* f = fn_of(node);
  if (!f) return node;
  return call("JSON_PARSE", std::move(f->args));
}

// Replaces a call by the typed IS JSON test on its first argument, so that each target can write
// the predicate in its own way.
Built is_json_node(Expression node, const Pair&) {
  Function* f = fn_of(node);
  if (!f || f->args.empty()) return node;
  Expression out = Expression::make<Kind::IsJson>();
  out.get<Kind::IsJson>().this_ = std::move(f->args[0]);
  return out;
}

// ---------------------------------------------------------------- aggregates

Built array_agg_named(Expression node, std::string_view name) {
  AggFunc* a = node.get_if<Kind::ArrayAgg>();
  if (!a) return unreachable("ArrayAgg");
  // Renamed in place: DISTINCT, the filter and the ORDER BY stay on the payload, which a rebuilt
  // call would have to copy one by one.
  a->name = std::string(name);
  return node;
}
Built array_agg_as_collect_list(Expression node, const Pair&) { return array_agg_named(std::move(node), "COLLECT_LIST"); }
Built array_agg_as_group_concat(Expression node, const Pair&) { return array_agg_named(std::move(node), "GROUP_CONCAT"); }

Built array_agg_skip_nulls(Expression node, const Pair&) {
  AggFunc* a = node.get_if<Kind::ArrayAgg>();
  if (!a) return unreachable("ArrayAgg");
  // The operand is cloned because the filter and the aggregate both need it: ARRAY_AGG(x) becomes
  // ARRAY_AGG(x) FILTER (WHERE x IS NOT NULL), so the array leaves out NULLs as the source does.
  a->filter = is_not_null(a->this_.clone());
  return node;
}

// Like array_agg_skip_nulls, but a filter already written is kept and joined with the NULL test by
// AND.
Built array_agg_add_not_null_filter(Expression node, const Pair&) {
  AggFunc* a = node.get_if<Kind::ArrayAgg>();
  if (!a) return unreachable("ArrayAgg");
  // The test is built before the filter is touched, so both branches of the choice below can
  // simply move it.
  Expression test = is_not_null(a->this_.clone());
  a->filter = a->filter ? binary<Kind::And>(std::move(*a->filter), std::move(test)) : std::move(test);
  return node;
}

Built array_agg_nulls_first(Expression node, const Pair&) {
  AggFunc* a = node.get_if<Kind::ArrayAgg>();
  if (!a) return unreachable("ArrayAgg");
  // Dropping the NULLS option leaves NULLs in the array. With an ORDER BY, the first key then
  // states NULLS FIRST, so the place of the NULLs does not depend on the target's default.
  a->ignore_nulls.reset();
  // Only the first key is marked; an aggregate without an ORDER BY has nothing to mark.
  if (!a->order_by.empty()) a->order_by.front().nulls_first = true;
  return node;
}

// Turns ARRAY_AGG(x) WITHIN GROUP (ORDER BY y) into ARRAY_AGG(x ORDER BY y) with a filter that
// leaves out NULL values. The wrapper's order moves into the aggregate, and the aggregate then
// takes the wrapper's place.
Built array_agg_within_group(Expression node, const Pair& pair) {
  WithinGroup* w = node.get_if<Kind::WithinGroup>();
  if (!w) return unreachable("WithinGroup");
  AggFunc* a = w->this_.get_if<Kind::ArrayAgg>();
  // A WITHIN GROUP around another aggregate is legal input here, unlike a node that is no WITHIN
  // GROUP at all, so it passes through and is no error.
  if (!a) return node;
  a->filter = is_not_null(a->this_.clone());
  a->order_by = std::move(w->order_by);
  // Snowflake and DuckDB place NULLs differently in a descending order that says nothing about
  // them. The default of the first is spelled out; an ORDER BY with its own NULLS clause is left
  // alone.
  if (pair.to(kDuckDB))
    for (Ordered& o : a->order_by)
      if (o.desc && !o.nulls_first) o.nulls_first = true;
  // The aggregate lives inside the wrapper, which is destroyed with node at the end of the
  // function, so it is moved out before that.
  Expression agg = std::move(w->this_);
  return agg;
}

// ANY_VALUE(x HAVING MAX y) picks the x of the row with the largest y. ARG_MAX_NULL(x, y) does the
// same and, unlike plain ARG_MAX, can answer with a NULL x.
Built any_value_having_max(Expression node, const Pair&) {
  AggFunc* a = node.get_if<Kind::AnyValue>();
  if (!a || !a->having_max) return node;
  // The second member of having_max tells MAX (true) from MIN. It is read before the first member
  // is moved out.
  const bool max = a->having_max->second;
  return call(max ? "ARG_MAX_NULL" : "ARG_MIN_NULL", args_of(std::move(a->this_), std::move(a->having_max->first)));
}

Built any_value_ignore_nulls(Expression node, const Pair&) {
  AggFunc* a = node.get_if<Kind::AnyValue>();
  // ignore_nulls has three states: unset, true and false. Only the unset one is filled in, so a
  // RESPECT NULLS written in the query keeps its meaning.
  if (a && !a->ignore_nulls) a->ignore_nulls = true;
  return node;
}

// First and AnyValue share the AggFunc payload, so the payload moves over whole, with its operand,
// filter and order, and only the name and the NULLS option are adjusted. The kind belongs to the
// node, hence a new node.
Built first_as_any_value(Expression node, const Pair&) {
  AggFunc* a = node.get_if<Kind::First>();
  if (!a) return node;
  AggFunc payload = std::move(*a);
  payload.name = "ANY_VALUE";
  payload.ignore_nulls.reset();
  return Expression::make<Kind::AnyValue>(std::move(payload));
}

// The two kinds carry the same payload; only the kind changes, so each target's rule for
// ApproxDistinct now decides how it is written.
Built approx_count_distinct_as_approx_distinct(Expression node, const Pair&) {
  AggFunc* a = node.get_if<Kind::ApproxCountDistinct>();
  if (!a) return node;
  return Expression::make<Kind::ApproxDistinct>(std::move(*a));
}

// Turns a typed aggregate into a plain call under a fixed name, for functions whose exact spelling
// matters, such as ClickHouse's varSamp. The operand and the DISTINCT mark are carried over.
template <Kind K>
Built aggregate_as_call(Expression node, std::string_view name) {
  AggFunc* a = node.get_if<K>();
  if (!a) return node;
  Expression out = call(name, args_of(std::move(a->this_)));
  // call builds the node without DISTINCT, so the mark is set afterwards; losing it would change
  // the result of an aggregate over repeated values.
  out.get<Kind::Function>().distinct = a->distinct;
  return out;
}
Built variance_as_var_samp(Expression node, const Pair&) { return aggregate_as_call<Kind::Variance>(std::move(node), "varSamp"); }
Built stddev_as_stddev_samp(Expression node, const Pair&) {
  return aggregate_as_call<Kind::Stddev>(std::move(node), "stddevSamp");
}

// One action serves three kinds, so the kind picks the Snowflake name. A node of some other kind
// passes through.
Built bitwise_agg_call(Expression node, const Pair&) {
  switch (node.kind()) {
    case Kind::BitwiseAndAgg: return aggregate_as_call<Kind::BitwiseAndAgg>(std::move(node), "BITANDAGG");
    case Kind::BitwiseOrAgg: return aggregate_as_call<Kind::BitwiseOrAgg>(std::move(node), "BITORAGG");
    case Kind::BitwiseXorAgg: return aggregate_as_call<Kind::BitwiseXorAgg>(std::move(node), "BITXORAGG");
    default: return node;
  }
}

// The arguments go in the order value, quantile, accuracy; a part the query did not give is simply
// not written.
Built approx_quantile_as_approx_percentile(Expression node, const Pair&) {
  ApproxQuantile* q = node.get_if<Kind::ApproxQuantile>();
  if (!q) return node;
  std::vector<Expression> args = args_of(std::move(q->this_));
  if (q->quantile) args.push_back(std::move(*q->quantile));
  if (q->accuracy) args.push_back(std::move(*q->accuracy));
  return call("APPROX_PERCENTILE", std::move(args));
}

// QUANTILE_CONT takes the value and the fraction. Arguments after those two are cut off, and a
// NULLS option is cleared, since neither belongs to the call.
Built quantile_cont_call(Expression node, const Pair&) {
  AggregateFunction* a = node.get_if<Kind::AggregateFunction>();
  if (!a) return node;
  a->name = "QUANTILE_CONT";
  a->ignore_nulls.reset();
  if (a->args.size() > 2) a->args.resize(2);
  return node;
}

// BigQuery's APPROX_QUANTILES(x, n) gives n + 1 boundaries. DuckDB wants the fractions listed: n =
// 4 becomes APPROX_QUANTILE(x, [0, 0.25, 0.5, 0.75, 1]), which also returns a list of five.
Built approx_quantile_list(Expression node, const Pair&) {
  AggregateFunction* a = node.get_if<Kind::AggregateFunction>();
  if (!a || a->args.size() < 2) return node;
  // Two buckets when the count is not a number written in the query, or does not fit 32 bits; the
  // list is then [0, 0.5, 1].
  std::uint64_t n = 2;
  if (const CompactText* t = number_text(a->args[1]))
    if (auto v = parse_u32(*t)) n = *v;
  // A count the caller cannot mean (more buckets than any engine keeps) stays within one list
  // of the default size instead of building millions of literals.
  if (n == 0 || n > 10000) n = n == 0 ? 0 : 2;
  Array list;
  for (std::uint64_t i = 0; i <= n; ++i) {
    // With n = 0 the division below would be 0 / 0, which is no number; the list is the single
    // fraction 0.
    if (n == 0) {
      list.expressions.push_back(int_lit(0));
      break;
    }
    // The range is i = 0 to n inclusive, so the first fraction is exactly 0 and the last exactly
    // 1. Both are written as integers, the ones between as the shortest decimal text that gives
    // the same double back.
    const double q = static_cast<double>(i) / static_cast<double>(n);
    if (q == 0) list.expressions.push_back(int_lit(0));
    else if (q == 1) list.expressions.push_back(int_lit(1));
    else list.expressions.push_back(num_lit(shortest_decimal_text(q)));
  }
  return call("APPROX_QUANTILE", args_of(a->args[0].clone(), Expression::make<Kind::Array>(std::move(list))));
}

// Only the name changes; the arguments, DISTINCT and a filter stay on the node.
Built percentile_by_target(Expression node, const Pair& pair) {
  AggregateFunction* a = node.get_if<Kind::AggregateFunction>();
  if (!a) return node;
  // PERCENTILE interpolates between the values about the fraction; DuckDB's QUANTILE picks one.
  if (pair.to(kDuckDB)) a->name = "QUANTILE_CONT";
  else if (pair.to(kTrinoPair)) a->name = "APPROX_PERCENTILE";
  else a->name = "PERCENTILE";
  return node;
}

// COUNT((a, b)) counts the rows in which no part is NULL. Written as COUNT(CASE WHEN a IS NULL
// THEN NULL WHEN b IS NULL THEN NULL ELSE (a, b) END), a row with a missing part gives NULL, which
// COUNT skips. DISTINCT on the count stays in place.
Built count_tuple_null_guard(Expression node, const Pair& pair) {
  CountFunc* c = node.get_if<Kind::Count>();
  if (!c || !c->this_ || !c->this_->is(Kind::Tuple)) return node;
  std::vector<std::pair<Expression, Expression>> whens;
  // The tests take clones because the ELSE branch still needs the original parts; the tuple itself
  // is moved only after this loop.
  for (const Expression& e : c->this_->get<Kind::Tuple>().expressions) whens.emplace_back(is_null_of(e.clone()), null_node());
  Expression tuple = std::move(*c->this_);
  // SQLite has no row value outside a comparison; a JSON array of the values is one comparable
  // value per distinct combination.
  if (pair.to(kSQLite)) tuple = call("JSON_ARRAY", std::move(tuple.get<Kind::Tuple>().expressions));
  c->this_ = case_node(std::nullopt, std::move(whens), std::move(tuple));
  return node;
}

// ---------------------------------------------------------------- division, conditions, NULLs

Built divide_false_branch_as_double(Expression node, const Pair& pair) {
  // For IF(b = 0, NULL, a / b) and its like. The left operand of the division is cast to a
  // floating type, so that a target which divides integers without a fraction gives 7 / 2 = 3.5
  // and not 3.
  IfFunc* f = node.get_if<Kind::IfFunc>();
  if (!f) return unreachable("IfFunc");
  if (f->false_value && f->false_value->is(Kind::Div)) {
    BinaryOp& d = f->false_value->get<Kind::Div>();
    // SQLite spells its floating type REAL, the other targets take DOUBLE.
    d.left = cast_node(std::move(d.left), pair.to(kSQLite) ? real_type() : double_type());
  }
  return node;
}

// Guards operands that are about to be put next to / or <>. A sum as the divisor would otherwise
// bind wrongly: x / a + b is not x / (a + b). A literal, an identifier or a column needs no
// parentheses.
Expression paren_unless_simple(Expression e) {
  if (e.is(Kind::Literal) || e.is(Kind::Identifier) || e.is(Kind::Column)) return e;
  return paren(std::move(e));
}

// The typed node's two operands go to the function below, which other parts of the pipeline can
// call with operands of their own.
Built safe_divide_by_target(Expression node, const Pair& pair) {
  SafeDivide* s = node.get_if<Kind::SafeDivide>();
  if (!s) return node;
  return safe_division_for_target(std::move(s->this_), std::move(s->expression), pair);
}

}  // namespace

Expression safe_division_for_target(Expression num, Expression den, const Pair& pair) {
  // The numerator is used once and is moved; only the divisor is written twice.
  Expression a = paren_unless_simple(std::move(num));
  // Both operands get their parentheses once, here, so that every spelling below can use them
  // without thinking about precedence.
  Expression b = paren_unless_simple(std::move(den));
  // Spark has a function for it, so neither the test nor the second copy of the divisor is needed.
  if (pair.to(kSparkPair)) return call("TRY_DIVIDE", args_of(std::move(a), std::move(b)));
  // The test is den <> 0. For a NULL divisor it is NULL and not true, so the result falls to the
  // NULL branch, the same as for zero.
  Expression cond = binary<Kind::Neq>(b.clone(), int_lit(0));
  // PostgreSQL has no IF function, so the test is a CASE, and the cast keeps integer operands from
  // dividing without a fraction: 7 and 2 give 3.5.
  if (pair.to(kPostgreSQL))
    return case_node(std::nullopt,
                     when_of(std::move(cond), binary<Kind::Div>(cast_node(std::move(a), custom_type("DOUBLE PRECISION")), std::move(b))),
                     null_node());
  // The same shape under the name IFF.
  if (pair.to(kSnowflake)) return if_node(std::move(cond), binary<Kind::Div>(std::move(a), std::move(b)), null_node(), "IFF");
  if (pair.to(kDuckDB))
    return case_node(std::nullopt, when_of(std::move(cond), binary<Kind::Div>(std::move(a), std::move(b))), null_node());
  if (pair.to(kTrinoPair))
    return if_node(std::move(cond), binary<Kind::Div>(cast_node(std::move(a), double_type()), std::move(b)), null_node());
  // SQLite divides integers without a fraction; the source's quotient has one.
  if (pair.to(kSQLite)) a = cast_node(std::move(a), real_type());
  // The general form IF(den <> 0, num / den, NULL), which SQLite also takes once its numerator has
  // been cast above.
  return if_node(std::move(cond), binary<Kind::Div>(std::move(a), std::move(b)), null_node());
}

// Writes SUBSTRING(s FROM p), PostgreSQL's regular-expression form: it answers with the text of
// the first group, or with the whole match when the pattern has no group. The pattern sits in the
// start field because that is the part written after FROM.
Expression regexp_first_group_substring(Expression s, Expression p) {
  SubstringFunc f;
  f.this_ = std::move(s);
  f.start = std::move(p);
  f.from_for_syntax = true;
  return Expression::make<Kind::Substring>(std::move(f));
}

// Writes (REGEXP_MATCH(s, p))[g]. REGEXP_MATCH gives an array of the groups' texts, and the index
// picks one, counted from 1.
Expression regexp_match_group(Expression s, Expression p, Expression g) {
  Subscript sub;
  // PostgreSQL accepts a subscript on a function result only when the call is in parentheses.
  sub.this_ = paren(call("REGEXP_MATCH", args_of(std::move(s), std::move(p))));
  sub.index = std::move(g);
  return Expression::make<Kind::Subscript>(std::move(sub));
}

// Turns the empty string some engines return for no match into NULL. A match that is itself empty
// becomes NULL as well.
Expression null_if_no_match(Expression x) { return call("NULLIF", args_of(std::move(x), str_lit(""))); }

// Puts (?-i) in front of the pattern, for an engine that would otherwise compare letters by its
// collation. A literal is rewritten in place; a pattern computed at run time gets a CONCAT around
// it.
Expression case_sensitive_pattern(Expression p) {
  static constexpr std::string_view kFlag = "(?-i)";
  if (const CompactText* text = string_text(p)) {
    // A literal that opens with (? brings its own group or options and is kept as written, so a
    // second option group is not stacked before it. The same test makes a repeated call on a
    // literal change nothing.
    if (text->starts_with("(?")) return p;
    return Expression::string_literal_owned(std::string(kFlag) + *text);
  }
  return call("CONCAT", args_of(str_lit(kFlag), std::move(p)));
}

// The mirror of case_sensitive_pattern, with (?i): 'abc' becomes '(?i)abc'.
Expression case_ignoring_pattern(Expression p) {
  static constexpr std::string_view kFlag = "(?i)";
  if (const CompactText* text = string_text(p)) {
    if (text->starts_with("(?")) return p;
    return Expression::string_literal_owned(std::string(kFlag) + *text);
  }
  return call("CONCAT", args_of(str_lit(kFlag), std::move(p)));
}

// True when the source ignores case by default, the target can read inline options, and the query
// gave no flags of its own. Explicit flags win, since they already say how case is treated.
bool pattern_case_differs(bool has_flags, const Pair& pair) {
  return !has_flags && pair.from(kRegexpIgnoresCase) && pair.to(kRegexpInlineOptions);
}

// Makes a search match the whole text. The inner group matters: 'a|b' becomes '^(?:a|b)$', whereas
// '^a|b$' would also accept 'ax'.
Expression whole_text_pattern(Expression p) {
  if (const CompactText* text = string_text(p)) return Expression::string_literal_owned("^(?:" + *text + ")$");
  return call("CONCAT", args_of(str_lit("^(?:"), std::move(p), str_lit(")$")));
}

// The one place where a pattern is adapted to the target. It first makes the extent of the match
// equal, then the treatment of case; has_flags says whether the query passed match flags, which
// switch the case steps off.
Expression match_pattern_for_target(Expression p, bool has_flags, const Pair& pair) {
  // Wrapping comes before the options so that those stand at the very front: from a source that
  // matches the whole text and ignores case, 'abc' becomes '(?i)^(?:abc)$'. In the other order the
  // options would end up inside the group.
  if (pair.from(kWholeTextMatch) && !pair.to(kWholeTextMatch | DialectSet::of(D::Exasol))) p = whole_text_pattern(std::move(p));
  // MySQL compares patterns by collation, which usually ignores case; a source outside the MySQL
  // family that gave no flags expects case to count.
  if (!has_flags && pair.to(DialectSet::of(D::MySQL)) && !pair.from(kMysqlPair)) p = case_sensitive_pattern(std::move(p));
  if (pattern_case_differs(has_flags, pair)) p = case_ignoring_pattern(std::move(p));
  return p;
}

// Tells callers whether a pattern certainly has no group, so that whole match and first group
// cannot differ. The test is cautious: a parenthesis that is escaped counts too, and a pattern
// which is no literal text answers false.
bool pattern_without_groups(const Expression& p) {
  // A raw string (BigQuery's r'..') is a pattern's usual spelling.
  const CompactText* text = string_text(p);
  if (const Literal* lit = text ? nullptr : p.get_if<Kind::Literal>())
    if (const auto* raw = lit->get_if<Literal::RawString>()) text = &raw->_0;
  // No text at all means nothing is known about the pattern, hence false.
  return text && text->find('(') == std::string::npos;
}

namespace {

// Writes a / NULLIF(b, 0), so that a target which raises an error for division by zero gives NULL
// instead.
Built division_null_if_zero(Expression node, const Pair& pair) {
  BinaryOp* d = node.get_if<Kind::Div>();
  if (!d) return node;
  // SQLite already answers NULL for a zero divisor; it only needs the left side as REAL, so that
  // integers keep their fraction.
  if (pair.to(kSQLite)) {
    d->left = cast_node(std::move(d->left), real_type());
    return node;
  }
  // The two groups take the same type node and differ only in how they spell it, which is why the
  // test below joins them.
  static constexpr DialectSet kDoublePrecision =
      DialectSet::of(D::PostgreSQL, D::Redshift, D::Teradata, D::Materialize, D::RisingWave);
  static constexpr DialectSet kDouble = DialectSet::of(D::Trino, D::Presto, D::Athena, D::Drill);
  Expression left = std::move(d->left);
  // The type node, not its text: each target writes the name its reader takes back. A source
  // that truncates too keeps its division as it is.
  const bool exact = dialect_semantics(pair.source).integer_division != IntegerDivision::Truncating;
  if (exact && pair.to(kDoublePrecision | kDouble)) left = cast_node(std::move(left), double_type());
  else if (exact && pair.to(kTsql)) left = cast_node(std::move(left), DataType(DT::Float{}));
  // The left operand was moved out and possibly cast, the right one goes into NULLIF; the old node
  // is left behind empty.
  return binary<Kind::Div>(std::move(left), call("NULLIF", args_of(std::move(d->right), int_lit(0))));
}

// ---- XOR spelled out (aggregates and XOR area)

// The operands of a XOR chain in order; a XOR written inside another, bare (a XOR b XOR c) or in
// parentheses, gives its own, since the order of XORs does not change the result.
std::vector<Expression> xor_operands(Xor x) {
  // Flattens the chain without recursion, so that a very long one does not deepen the call stack.
  std::vector<Expression> ops;
  std::vector<Expression> pending;  // reversed, so that the back is the next operand
  // Pushed from last to first: for the parts a, b and the list [c, d] the stack receives d, c, b,
  // a, and pops a, b, c, d in the order written.
  for (auto it = x.expressions.rbegin(); it != x.expressions.rend(); ++it) pending.push_back(std::move(*it));
  if (x.expression) pending.push_back(std::move(*x.expression));
  if (x.this_) pending.push_back(std::move(*x.this_));
  while (!pending.empty()) {
    Expression e = std::move(pending.back());
    pending.pop_back();
    Expression* bare = &e;
    // Looks through parentheses without taking them off: an operand that turns out to be no XOR
    // keeps them, and so keeps its meaning when NOT or AND is put next to it.
    bare = &without_parens(*bare);
    if (bare != &e && bare->is(Kind::Xor)) {
      // The inner XOR is owned by the parentheses stored in e. It goes through a local first,
      // since assigning it to e directly would destroy its owner while it is being read.
      Expression inner_xor = std::move(*bare);
      e = std::move(inner_xor);
    }
    Xor* inner = e.get_if<Kind::Xor>();
    if (!inner) {
      ops.push_back(std::move(e));
      continue;
    }
    // The inner chain's operands take its place on top of the stack, in the same reversed order,
    // so they come out before the operands that follow.
    for (auto it = inner->expressions.rbegin(); it != inner->expressions.rend(); ++it) pending.push_back(std::move(*it));
    if (inner->expression) pending.push_back(std::move(*inner->expression));
    if (inner->this_) pending.push_back(std::move(*inner->this_));
  }
  return ops;
}

// An operand that NOT or AND would split is kept whole.
Expression xor_operand(Expression e) {
  // The kinds listed bind tighter than NOT and AND or are closed already. Anything else is put in
  // parentheses: for a = b, NOT a = b may read differently from NOT (a = b), depending on the
  // target.
  switch (e.kind()) {
    case Kind::Column: case Kind::Literal: case Kind::Boolean: case Kind::Null: case Kind::Identifier:
    case Kind::Paren: case Kind::Function: case Kind::Placeholder: case Kind::Parameter:
      return e;
    default: return paren(std::move(e));
  }
}

bool is_boolean(const Expression& e, bool value) {
  const BooleanLiteral* b = e.get_if<Kind::Boolean>();
  return b && b->value == value;
}

// The name is compared without regard to case, and the two arguments are checked because callers
// go on to read both.
bool is_boolxor(const Expression& e) {
  const Function* f = e.get_if<Kind::Function>();
  return f && f->args.size() == 2 && quorlane::base::ascii_upper(f->name) == "BOOLXOR";
}

// The walk rewrites a XOR's operands before the XOR itself, so a XOR nested in another arrives
// spelled out already, in one of the forms below. Such an operand is the chain so far: it is read
// once rather than copied into both halves, which would double the text at every level.
bool spelled_out_xor(const Expression& e, const Pair& pair) {
  // Parentheses around the operand do not matter for recognising it. An expression the user wrote
  // in one of these shapes matches too; that merely moves it to the front, and XOR does not depend
  // on the order of its operands.
  const Expression& bare = without_parens(e);
  // The shape xor_expansion builds for a third operand and later ones: CASE chain WHEN TRUE THEN
  // NOT q WHEN FALSE THEN q END, with no ELSE.
  if (const Case* c = bare.get_if<Kind::Case>())
    return c->operand && !c->else_ && c->whens.size() == 2 && is_boolean(c->whens[0].first, true) &&
           is_boolean(c->whens[1].first, false);
  // For Snowflake a chain of two is a BOOLXOR call, so that is the other shape to look for.
  if (pair.to(kSnowflake)) return is_boolxor(bare);
  // For the rest a chain of two is an OR of two ANDs, each in its own parentheses. Both pairs of
  // parentheses are required, which keeps an ordinary a AND b OR c from matching.
  if (const BinaryOp* o = bare.get_if<Kind::Or>())
    return o->left.is(Kind::Paren) && o->right.is(Kind::Paren) && without_parens(o->left).is(Kind::And) &&
           without_parens(o->right).is(Kind::And);
  return false;
}

// The chain so far as a CASE operand: Snowflake's BOOLXOR of two takes the AND and OR form, as
// the first two operands of a longer chain do.
Expression chain_so_far(Expression e) {
  // Outer parentheses come off because the caller puts its own around the chain when it becomes
  // the CASE operand.
  e = take_without_parens(std::move(e));
  if (!is_boolxor(e)) return e;
  std::vector<Expression>& args = e.get<Kind::Function>().args;
  // Both arguments are guarded again: as arguments of a call they needed no parentheses, but next
  // to AND and NOT they may.
  return logical_xor(xor_operand(std::move(args[0])), xor_operand(std::move(args[1])));
}

// Rewrites a XOR for targets without the operator. The operands are flattened, a chain that is
// already spelled out goes first, the first two are joined, and each further one wraps the result
// in a CASE. With a, b and c: CASE (a xor b) WHEN TRUE THEN NOT c WHEN FALSE THEN c END.
Built xor_expansion(Expression node, const Pair& pair) {
  Xor* x = node.get_if<Kind::Xor>();
  if (!x) return node;
  std::vector<Expression> ops = xor_operands(std::move(*x));
  // XOR is commutative: a chain spelled out already goes first.
  std::size_t chain = 0;
  while (chain < ops.size() && !spelled_out_xor(ops[chain], pair)) ++chain;
  // Stays true after the rotation below, when the chain is at position 0.
  const bool has_chain = chain < ops.size();
  // Moves the chain to the front and shifts the operands before it by one: [a, b, chain, d]
  // becomes [chain, a, b, d].
  if (has_chain) std::rotate(ops.begin(), ops.begin() + static_cast<std::ptrdiff_t>(chain),
                             ops.begin() + static_cast<std::ptrdiff_t>(chain) + 1);
  // Two plain operands are exactly BOOLXOR(a, b). With a chain among them the CASE form is used,
  // so that the chain is read once.
  if (pair.to(kSnowflake) && ops.size() == 2 && !has_chain) return call("BOOLXOR", std::move(ops));
  // The value of a XOR over nothing, which also keeps the code below from reading a missing first
  // operand.
  if (ops.empty()) return bool_node(false);
  if (ops.size() == 1) return std::move(ops[0]);
  // With a chain, one operand is used up and the loop starts at 1; without one, the first two are
  // joined and it starts at 2. At least two operands are present here, so both reads are in range.
  Expression acc = has_chain ? chain_so_far(std::move(ops[0]))
                             : logical_xor(xor_operand(std::move(ops[0])), xor_operand(std::move(ops[1])));
  // Each further operand reads the chain so far once: the AND and OR form would copy it twice,
  // doubling the text with every operand. The chain is TRUE, FALSE or NULL here, and a NULL
  // matches no branch, as XOR gives NULL.
  for (std::size_t i = has_chain ? 1 : 2; i < ops.size(); ++i) {
    // The operand is written twice, once under NOT, so it is guarded once and cloned; the clone
    // goes under the NOT.
    Expression q = xor_operand(std::move(ops[i]));
    Expression not_q = not_node(q.clone());
    std::vector<std::pair<Expression, Expression>> whens;
    whens.emplace_back(bool_node(true), std::move(not_q));
    whens.emplace_back(bool_node(false), std::move(q));
    // No ELSE is given on purpose: a NULL chain matches neither TRUE nor FALSE and the CASE gives
    // NULL.
    acc = case_node(paren(std::move(acc)), std::move(whens), std::nullopt);
  }
  return acc;
}

// CASE WHEN ISNAN(x) THEN NULL ELSE x END. The node appears twice, so the test takes a clone
// before the node itself is moved into the ELSE.
Built nan_as_null(Expression node, const Pair&) {
  Expression test = call("ISNAN", args_of(node.clone()));
  return case_node(std::nullopt, when_of(std::move(test), null_node()), std::move(node));
}

// Targets with NVL2 keep it; for the others NVL2(a, b, c) becomes CASE WHEN NOT a IS NULL THEN b
// ELSE c END. The source may deliver a plain call or the typed node, and both are read into the
// same three parts.
Built nvl2_by_target(Expression node, const Pair& pair) {
  static constexpr DialectSet kKeepsNvl2 =
      DialectSet::of(D::Snowflake, D::Spark, D::Redshift, D::Oracle, D::Databricks, D::Teradata);
  if (pair.to(kKeepsNvl2)) {
    if (Function* f = fn_of(node)) return call("NVL2", std::move(f->args));
    return node;
  }
  Expression a, b;
  std::optional<Expression> c;
  if (Function* f = fn_of(node)) {
    // Two arguments are accepted: the CASE then has no ELSE and gives NULL when a is NULL.
    if (f->args.size() < 2) return node;
    a = std::move(f->args[0]);
    b = std::move(f->args[1]);
    if (f->args.size() >= 3) c = std::move(f->args[2]);
  } else if (Nvl2Func* n = node.get_if<Kind::Nvl2>()) {
    a = std::move(n->this_);
    b = std::move(n->true_value);
    c = std::move(n->false_value);
  } else {
    return node;
  }
  return case_node(std::nullopt, when_of(not_node(is_null_of(std::move(a))), std::move(b)), std::move(c));
}

Built coalesce_spelling(Expression node, const Pair&) {
  // A plain call such as IFNULL(a, b) is renamed. The typed node only loses the spelling it
  // remembered from the source, after which it is written under its standard name.
  if (Function* f = fn_of(node)) return call("COALESCE", std::move(f->args));
  if (VarArgFunc* c = node.get_if<Kind::Coalesce>()) c->original_name.reset();
  return node;
}

// Drops the name the source used, so the target writes its own spelling of the two-argument form.
Built nvl_spelling_cleared(Expression node, const Pair&) {
  if (BinaryFunc* n = node.get_if<Kind::Nvl>()) n->original_name.reset();
  return node;
}

// DIV(a, b) is the quotient cut toward zero. The targets differ in the operator they have and in
// the type of the result, so most branches add a cast that gives the result the type the source's
// function has.
Built integer_division_call(Expression node, const Pair& pair) {
  Function* f = fn_of(node);
  // The action can arrive with another call; only a DIV of exactly two arguments is taken apart.
  if (!f || !iequals(f->name, "DIV") || f->args.size() != 2) return node;
  Expression a = std::move(f->args[0]), b = std::move(f->args[1]);
  if (pair.to(kBigQuery)) return cast_node(call("DIV", args_of(std::move(a), std::move(b))), custom_type("NUMERIC"));
  // PostgreSQL's DIV cuts toward zero, as the operator does.
  if (pair.to(kDivOperatorOnly)) {
    BinaryFunc d;
    d.this_ = std::move(a);
    d.expression = std::move(b);
    return Expression::make<Kind::IntDiv>(std::move(d));
  }
  if (pair.to(kDuckDB)) {
    // DuckDB's // divides a fraction exactly: a quotient the text shows to have one is cut.
    auto fraction = [](const Expression& e) {
      // Looks under one minus sign and then at the digits as written: 7.5 and 1e3 count as
      // fractions, 7 and -7 do not. A column says nothing about its type here and counts as whole.
      const Expression* x = &e;
      if (const UnaryOp* neg = x->get_if<Kind::Neg>()) x = &neg->this_;
      const CompactText* n = number_text(*x);
      return n && n->view().find_first_of(".eE") != std::string_view::npos;
    };
    // Either operand with a fraction switches to plain division with TRUNC: 7.5 and 2 give 3.75,
    // cut to 3.
    if (fraction(a) || fraction(b))
      return cast_node(call("TRUNC", args_of(binary<Kind::Div>(std::move(a), std::move(b)))), DataType(DT::Decimal{}));
    BinaryFunc d;
    d.this_ = std::move(a);
    d.expression = std::move(b);
    return cast_node(Expression::make<Kind::IntDiv>(std::move(d)), DataType(DT::Decimal{}));
  }
  // SQLite: 7 and 2 give 7.0 / 2 = 3.5, the inner cast to an integer cuts it to 3, and the outer
  // one makes it 3.0, a number that divides with a fraction in whatever surrounds it.
  if (pair.to(kSQLite)) {
    Expression q = binary<Kind::Div>(cast_node(std::move(a), custom_type("REAL")), std::move(b));
    return cast_node(cast_node(std::move(q), DataType(DT::Int{std::nullopt, true})), custom_type("REAL"));
  }
  return call(f->name, args_of(std::move(a), std::move(b)));
}

// Removes FILTER for a target without it: SUM(x) FILTER (WHERE c) becomes SUM(IFF(c, x, NULL)).
// The aggregate skips the NULLs of the rows that fail the condition, as FILTER skips the rows.
Built filter_into_iff(Expression node, const Pair&) {
  Filter* flt = node.get_if<Kind::Filter>();
  if (!flt) return node;
  Expression cond = std::move(flt->expression);
  // The condition may arrive wrapped in a WHERE node; only the condition inside is wanted. It
  // passes through a local because it is owned by the very node that is being overwritten.
  if (Where* w = cond.get_if<Kind::Where>()) {
    Expression inner = std::move(w->this_);
    cond = std::move(inner);
  }
  Expression& e = flt->this_;
  // COUNT without an operand counts rows, so a 1 stands in for the missing value: COUNT(*) FILTER
  // (WHERE c) becomes COUNT(IFF(c, 1, NULL)). For a plain call the first argument is taken to be
  // the aggregated value.
  if (AggFunc* a = e.get_if<Kind::Sum>()) a->this_ = iff(std::move(cond), std::move(a->this_));
  else if (AggFunc* avg = e.get_if<Kind::Avg>()) avg->this_ = iff(std::move(cond), std::move(avg->this_));
  else if (CountFunc* c = e.get_if<Kind::Count>()) c->this_ = iff(std::move(cond), c->this_ ? std::move(*c->this_) : int_lit(1));
  else if (Function* f = e.get_if<Kind::Function>(); f && !f->args.empty())
    f->args[0] = iff(std::move(cond), std::move(f->args[0]));
  else {
    // An aggregate that is not known here keeps its FILTER; the condition was moved out above and
    // has to be put back.
    flt->expression = std::move(cond);
    return node;
  }
  // The aggregate replaces the FILTER node that owned it.
  Expression out = std::move(flt->this_);
  return out;
}

// ---------------------------------------------------------------- casts and data types

Built cast_to(Expression node, DataType to, bool invariant) {
  // Changes the target type in place, so the operand and the other fields of the cast stay.
  Cast* c = node.get_if<Kind::Cast>();
  // With invariant set, a node that is no CAST is an error; without it the node passes unchanged.
  // The wrappers below choose which of the two their action promises.
  if (!c) return invariant ? unreachable("Cast") : Built(std::move(node));
  c->to = std::move(to);
  return node;
}
Built cast_to_datetime(Expression node, const Pair&) { return cast_to(std::move(node), custom_type("DATETIME"), true); }
Built cast_to_timestamp(Expression node, const Pair&) { return cast_to(std::move(node), timestamp_type(), true); }
Built cast_to_text(Expression node, const Pair&) { return cast_to(std::move(node), text_type(), false); }
Built cast_to_variant(Expression node, const Pair&) { return cast_to(std::move(node), custom_type("VARIANT"), false); }

// Only a TIMESTAMP without a time zone is renamed. Databricks and Spark read plain TIMESTAMP as an
// instant in the session's zone, while TIMESTAMP_NTZ has no zone, as the source's type has none.
Built cast_timestamp_as_ntz(Expression node, const Pair&) {
  Cast* c = node.get_if<Kind::Cast>();
  if (c)
    if (const auto* ts = c->to.get_if<DT::Timestamp>(); ts && !ts->timezone) c->to = custom_type("TIMESTAMP_NTZ");
  return node;
}

// A bare DECIMAL has another default size in nearly every engine. DuckDB's is DECIMAL(18, 3),
// which is written out; a DECIMAL with a precision of its own is left alone.
Built cast_decimal_default_scale(Expression node, const Pair&) {
  Cast* c = node.get_if<Kind::Cast>();
  if (c)
    if (const auto* d = c->to.get_if<DT::Decimal>(); d && !d->precision) c->to = DataType(DT::Decimal{18, 3});
  return node;
}

Built cast_to_string_type(Expression node, const Pair&) {
  Cast* c = node.get_as<Cast>();
  // get_as goes by the payload type, which several kinds share, so the kind is checked as well
  // before the type is rewritten. The old type is handed to the helper, which builds the string
  // type from it.
  if (c && (node.is(Kind::Cast) || node.is(Kind::TryCast))) c->to = string_custom_data_type(std::move(c->to));
  return node;
}

// TRY_CAST gives NULL where the value cannot be converted, which is what the CAST of the source
// does. Before the kind changes, the type is adjusted for the pairs in which the same type name
// means something else.
Built cast_as_try_cast(Expression node, const Pair& pair) {
  Cast* c = node.get_if<Kind::Cast>();
  if (!c) return node;
  // Spark's TIMESTAMP is an instant, DuckDB's has no zone; TIMESTAMPTZ is the DuckDB type with the
  // same meaning.
  if (pair.to(kDuckDB) && pair.from(kSparkPair))
    if (const auto* ts = c->to.get_if<DT::Timestamp>(); ts && !ts->timezone) c->to = custom_type("TIMESTAMPTZ");
  if (pair.to(kSparkPair) && pair.from(kHiveFamily) && is_string_data_type(c->to))
    c->to = string_custom_data_type(std::move(c->to));
  // The payload is the same for both kinds, so it is moved over whole, with the type as adjusted
  // above.
  return Expression::make<Kind::TryCast>(std::move(*c));
}

// Casting text to JSON parses it in some dialects and wraps it as a JSON string in others; the
// named parse function leaves no doubt.
Built cast_json_as_parse(Expression node, const Pair& pair) {
  Cast* c = node.get_if<Kind::Cast>();
  if (!c) return node;
  return call(pair.to(kSnowflake) ? "PARSE_JSON" : "JSON_PARSE", args_of(std::move(c->this_)));
}

Built cast_as_to_json(Expression node, const Pair&) {
  Cast* c = node.get_if<Kind::Cast>();
  if (!c) return node;
  return call("TO_JSON", args_of(std::move(c->this_)));
}

// A cast of a JSON value to a structured type becomes FROM_JSON(text, 'type'). The type is passed
// as a string, so it is written out with data_type_type_name.
Built cast_json_as_from_json(Expression node, const Pair&) {
  Cast* c = node.get_if<Kind::Cast>();
  if (!c) return node;
  Expression x = std::move(c->this_);
  // FROM_JSON reads the text itself, so a PARSE_JSON around it is taken off instead of parsing
  // twice.
  if (UnaryFunc* p = x.get_as<UnaryFunc>(); p && x.is(Kind::ParseJson)) {
    Expression inner = std::move(p->this_);
    x = std::move(inner);
  }
  return call("FROM_JSON", args_of(std::move(x), Expression::string_literal_owned(data_type_type_name(c->to))));
}

Built cast_as_timestamp_call(Expression node, const Pair&) {
  Cast* c = node.get_if<Kind::Cast>();
  if (!c) return unreachable("Cast");
  return call("TIMESTAMP", args_of(std::move(c->this_)));
}

Built try_cast_json_as_try_parse(Expression node, const Pair&) {
  Cast* c = node.get_if<Kind::TryCast>();
  if (!c) return node;
  // The inner call raises an error for text that is no JSON; TRY turns that error into the NULL
  // which TRY_CAST promises.
  return call("TRY", args_of(call("JSON_PARSE", args_of(std::move(c->this_)))));
}

// The type builders work on DataType nodes; null means the node is something else. They assign
// through the pointer, so the node stays in place and only its content changes.
DataType* type_of(Expression& node) { return node.get_if<Kind::DataType>(); }

// The names BigQuery gives its types reach this point as custom types, which no other target would
// understand. Each known one becomes the typed equivalent; an unknown name stays as it is.
Built bigquery_type_names(Expression node, const Pair& pair) {
  DataType* t = type_of(node);
  const auto* c = t ? t->get_if<DT::Custom>() : nullptr;
  if (!c) return node;
  // A reference into the type that the branches overwrite. It is not read again after an
  // assignment, because the chain takes at most one branch; a statement added after the chain must
  // not use it.
  const std::string& n = c->name;
  if (iequals(n, "bool")) *t = DataType(DT::Boolean{});
  else if (iequals(n, "bytes")) *t = DataType(DT::VarBinary{});
  else if (iequals(n, "int64")) *t = DataType(DT::BigInt{});
  else if (iequals(n, "string")) *t = DataType(DT::String{});
  else if (iequals(n, "float64")) *t = double_type();
  else if (iequals(n, "numeric")) *t = pair.to(kDuckDB) ? custom_type("DECIMAL") : DataType(DT::Decimal{});
  else if (iequals(n, "datetime")) *t = timestamp_type();
  return node;
}

Built cast_float_name(Expression node, const Pair&) {
  DataType* t = type_of(node);
  // A typed float may be written as REAL or with a precision, depending on the target; the custom
  // name fixes the text to FLOAT.
  if (t && t->is<DT::Float>()) *t = custom_type("FLOAT");
  return node;
}

// VARCHAR2(n) and NVARCHAR2(n) arrive as custom names with their argument inside the text. The
// length is cut out and the type becomes VARCHAR(n): 'VARCHAR2(20 CHAR)' gives VARCHAR(20).
Built oracle_character_types(Expression node, const Pair&) {
  DataType* t = type_of(node);
  const auto* c = t ? t->get_if<DT::Custom>() : nullptr;
  if (!c) return node;
  std::string_view name = c->name;
  std::size_t prefix = 0;
  // The length test comes first and asks for more than the prefix, so the cut below has at least
  // the closing parenthesis to take off.
  if (name.size() > 9 && iequals(name.substr(0, 9), "varchar2(")) prefix = 9;
  else if (name.size() > 10 && iequals(name.substr(0, 10), "nvarchar2(")) prefix = 10;
  if (prefix == 0) return node;
  // The text between the parentheses, for example '20 CHAR' from 'varchar2(20 CHAR)'.
  std::string_view inner = name.substr(prefix, name.size() - prefix - 1);
  while (!inner.empty() && (inner.front() == ' ' || inner.front() == '\t')) inner.remove_prefix(1);
  // Ends at the first blank, which drops a unit such as CHAR or BYTE. Without a blank the position
  // is npos and the whole rest is read.
  const std::size_t end = inner.find_first_of(" \t\n\r");
  const auto n = parse_u32(inner.substr(0, end));
  // A length that is no number leaves the type untouched, rather than losing what was written.
  if (!n) return node;
  *t = DataType(DT::VarChar{*n, false});
  return node;
}

// Translates the T-SQL types whose names exist elsewhere with another meaning or do not exist at
// all. Types not mentioned pass through.
Built tsql_type_names(Expression node, const Pair& pair) {
  DataType* t = type_of(node);
  if (!t) return node;
  const bool hive = pair.to(kHiveFamily);
  // T-SQL's TINYINT runs from 0 to 255. A signed eight-bit type would not hold 200, so DuckDB gets
  // its unsigned type and the Hive family the next larger signed one.
  if (t->is<DT::TinyInt>()) {
    if (pair.to(kDuckDB)) *t = custom_type("UTINYINT");
    else if (hive) *t = DataType(DT::SmallInt{});
  } else if (auto* i = t->get_if<DT::Int>()) {
    i->integer_spelling = false;
  } else if (auto* f = t->get_if<DT::Float>()) {
    // REAL is the four-byte float. FLOAT(n) is four or eight bytes depending on n: with the limit
    // of 24, FLOAT(24) stays a float and FLOAT(25) becomes a double; for the Hive family the limit
    // is 32. A bare FLOAT has eight bytes in T-SQL, hence the double.
    if (f->real_spelling) *t = DataType(DT::Float{});
    else if (f->precision) *t = *f->precision > (hive ? 32u : 24u) ? double_type() : DataType(DT::Float{});
    else *t = double_type();
  } else if (const auto* c = t->get_if<DT::Custom>()) {
    // A lower-case copy, not a view: the branches below overwrite the type that holds the original
    // name and still read their text from here.
    const std::string n = quorlane::base::ascii_lower(c->name);
    if (n == "bit") *t = DataType(DT::Boolean{});
    else if (n == "real") *t = DataType(DT::Float{});
    else if (n == "money") *t = DataType(DT::Decimal{19, 4});
    else if (n == "smallmoney") *t = DataType(DT::Decimal{10, 4});
    else if (n == "numeric") *t = DataType(DT::Decimal{18, 0});  // the size of a bare NUMERIC
    else if (n.starts_with("numeric(") && n.ends_with(")")) {
      // Cuts the arguments out of the name: 'numeric(10,2)' has 13 characters, so 4 are taken from
      // position 8, giving '10,2'.
      const std::string_view body = std::string_view(n).substr(8, n.size() - 9);
      const std::size_t comma = body.find(',');
      const auto p = parse_decimal_u32(body.substr(0, comma));
      // A missing scale is 0, as in NUMERIC(10). A scale that is there but is no number makes s
      // empty, and the type then stays as written.
      const auto s = comma == std::string_view::npos ? std::optional<std::uint32_t>(0)
                                                      : parse_decimal_u32(body.substr(comma + 1));
      if (p && s) *t = DataType(DT::Decimal{*p, *s});
    // The byte kinds, which every target spells as its own (a name BLOB or BINARY is refused by many).
    } else if (n == "image") *t = DataType(DT::VarBinary{});
    else if (n == "rowversion") *t = DataType(DT::VarBinary{});
    else if (n == "datetime2" || n.starts_with("datetime2(")) {
      // Fewer digits than the microseconds the targets hold are named, since the cast rounds to them.
      const std::optional<std::uint32_t> digits =
          n.size() > 11 && n.ends_with(")") ? parse_decimal_u32(std::string_view(n).substr(10, n.size() - 11)) : std::nullopt;
      *t = digits && *digits < 6 ? DataType(DT::Timestamp{*digits, false}) : timestamp_type();
    }
    else if (n == "datetimeoffset") *t = DataType(DT::Timestamp{std::nullopt, !hive});
    else if (n.size() >= 5 && n.starts_with("time(")) {
      // For targets outside the Hive family the branch is entered but changes nothing, so TIME(n)
      // keeps its precision there.
      if (hive) *t = timestamp_type();
    } else if (n == "uniqueidentifier") {
      // A single pair of parentheses: the doubled form VARCHAR((36)) is not read back by the
      // engines that receive it.
      *t = hive ? custom_type("STRING") : DataType(DT::VarChar{36, false});
    }
  }
  return node;
}

// ---------------------------------------------------------------- date truncation, months, differences

Built date_trunc_unit_second(Expression node, const Pair& pair) {
  // The source writes DATE_TRUNC(value, unit); most targets want DATE_TRUNC(unit, value), so the
  // arguments change places.
  Function* f = fn_of(node);
  if (!f || f->args.size() != 2) return node;
  // ClickHouse is given the typed node, whose unit is a value and not a text, and its own rules
  // choose the function.
  if (pair.to(kClickHouse)) {
    const std::string U = literal_string_value_upper(f->args[1]);
    std::optional<DateTimeField> unit;
    if (U == "YEAR") unit = DateTimeField::Year{};
    else if (U == "QUARTER") unit = DateTimeField::Quarter{};
    else if (U == "MONTH") unit = DateTimeField::Month{};
    else if (U == "WEEK") unit = DateTimeField::Week{};
    else if (U == "DAY") unit = DateTimeField::Day{};
    else if (U == "HOUR") unit = DateTimeField::Hour{};
    else if (U == "MINUTE") unit = DateTimeField::Minute{};
    else if (U == "SECOND") unit = DateTimeField::Second{};
    else unit = DateTimeField::Custom{U};
    // The unit word is known at this point; a word outside the list above travels on as a custom
    // unit, in upper case.
    DateTruncFunc d;
    d.this_ = std::move(f->args[0]);
    d.unit = std::move(*unit);
    return Expression::make<Kind::DateTrunc>(std::move(d));
  }
  return call("DATE_TRUNC", args_of(std::move(f->args[1]), std::move(f->args[0])));
}

// The counterpart for sources that write the unit first. Each target has its own order of
// arguments and its own form for the unit: a quoted word, or for BigQuery a bare one.
Built date_trunc_unit_first(Expression node, const Pair& pair) {
  Function* f = fn_of(node);
  if (!f || f->args.size() != 2) return node;
  const CompactText* u = string_text(f->args[0]);
  // A unit computed at run time can be neither upper-cased nor turned into a bare word, so the
  // call stays as it came.
  if (!u) return call(f->name, std::move(f->args));
  const std::string U = upper(*u);
  // Only the value is moved out; the last branch still passes on the unit exactly as it was
  // written.
  Expression x = std::move(f->args[1]);
  if (pair.to(kMySQL)) return rewrite_date_trunc_unit(U, x);
  // BigQuery takes the unit as a keyword. A column node prints as a bare word, so it serves here
  // for the keyword.
  if (pair.to(kBigQuery)) return call("DATE_TRUNC", args_of(std::move(x), column_node(U)));
  if (pair.to(kSparkPair)) return call("TRUNC", args_of(std::move(x), str_lit(U)));
  if (pair.to(kDoris)) return call("DATE_TRUNC", args_of(std::move(x), str_lit(U)));
  if (pair.to(kStarRocks)) return call("DATE_TRUNC", args_of(str_lit(U), std::move(x)));
  return call("DATE_TRUNC", args_of(std::move(f->args[0]), std::move(x)));
}

// TIMESTAMP_TRUNC(value, unit [, zone]), with the unit given as a string or as a bare word that
// was read as a column. The word is brought to upper case and then written in the target's form.
Built timestamp_trunc_by_target(Expression node, const Pair& pair) {
  Function* f = fn_of(node);
  if (!f || f->args.size() < 2) return node;
  std::string U;
  // Nothing has been moved yet when the unit turns out to be neither form, so the node can be
  // returned whole.
  if (const CompactText* s = string_text(f->args[1])) U = upper(*s);
  else if (const Column* c = f->args[1].get_if<Kind::Column>()) U = upper(c->name.name);
  else return node;
  Expression x = std::move(f->args[0]);
  std::optional<Expression> z;
  if (f->args.size() >= 3) z = std::move(f->args[2]);
  if (pair.to(kBigQuery)) {
    std::vector<Expression> args = args_of(std::move(x), column_node(U));
    if (z) args.push_back(std::move(*z));
    return call("TIMESTAMP_TRUNC", std::move(args));
  }
  if (pair.to(kSnowflake | kTrinoFamily | kSparkPair)) return call("DATE_TRUNC", args_of(str_lit(U), std::move(x)));
  if (pair.to(kDoris | kStarRocks)) return call("DATE_TRUNC", args_of(std::move(x), str_lit(U)));
  if (pair.to(kDuckDB)) {
    // Without a zone the truncation is the plain two-argument call.
    if (!z) return call("DATE_TRUNC", args_of(str_lit(U), std::move(x)));
    const CompactText* zs = string_text(*z);
    const std::string tz = zs ? *zs : "UTC";
    // Truncating in a zone takes three steps: the inner AT TIME ZONE gives the local time,
    // DATE_TRUNC cuts that, and the outer one turns it back into an instant. Cutting the instant
    // directly would put the start of the day at midnight UTC, not local midnight.
    return at_zone(call("DATE_TRUNC", args_of(str_lit(U), at_zone(std::move(x), str_lit(tz)))), str_lit(tz));
  }
  std::vector<Expression> args = args_of(str_lit(U), std::move(x));
  if (z) args.push_back(std::move(*z));
  return call("DATE_TRUNC", std::move(args));
}

Built last_day_by_target(Expression node, const Pair& pair) {
  LastDayFunc* l = node.get_if<Kind::LastDay>();
  if (!l) return node;
  // The targets' LAST_DAY knows only the month, so a unit is removed whatever the target.
  l->unit.reset();
  // PostgreSQL has no LAST_DAY: the start of the month, plus a month, minus a day. 2024-02-10 goes
  // to 2024-02-01, then 2024-03-01, then 2024-02-29. The cast drops the time that DATE_TRUNC
  // leaves.
  if (pair.to(kPostgreSQL)) {
    Expression month = call("DATE_TRUNC", args_of(str_lit("MONTH"), std::move(l->this_)));
    Expression end = binary<Kind::Sub>(binary<Kind::Add>(std::move(month), text_interval("1 MONTH")), text_interval("1 DAY"));
    return cast_node(std::move(end), date_type());
  }
  if (pair.to(kPresto)) return call("LAST_DAY_OF_MONTH", args_of(std::move(l->this_)));
  if (pair.to(kClickHouse))
    if (Cast* c = l->this_.get_if<Kind::Cast>()) {
      // ClickHouse refuses NULL in a cast to a plain type, so the date type inside the operand is
      // made Nullable and a NULL date gives a NULL result.
      DT::Nullable n;
      n.inner = Box<DataType>(date_type());
      c->to = DataType(std::move(n));
    }
  return node;
}

Built date_part_operand_cast(Expression node, const Pair& pair) {
  UnaryFunc* u = node.get_as<UnaryFunc>();
  // The payload type alone would also accept other one-operand functions, so the three kinds are
  // named. The cast gives the Presto family a value from which YEAR, MONTH or DAY can be read.
  if (!u || !(node.is(Kind::Year) || node.is(Kind::Month) || node.is(Kind::Day))) return node;
  u->this_ = cast_for_presto_family(pair.target, std::move(u->this_));
  return node;
}

Built day_difference(Expression node, const Pair& pair) {
  Function* f = fn_of(node);
  if (!f || f->args.size() != 2) return node;
  // The source gives the later date first: a minus b in days. The DATEDIFF call with a unit takes
  // the start first, so there b comes before a; the typed node keeps the source's order.
  Expression a = std::move(f->args[0]), b = std::move(f->args[1]);
  if (pair.to(kDuckDB | kRedshift)) return call("DATEDIFF", args_of(ident_node("DAY"), std::move(b), std::move(a)));
  DateDiffFunc d;
  d.this_ = std::move(a);
  d.expression = std::move(b);
  d.unit = IntervalUnit::Day;
  return Expression::make<Kind::DateDiff>(std::move(d));
}

Built week_of_year_iso(Expression node, const Pair&) {
  UnaryFunc* u = node.get_if<Kind::WeekOfYear>();
  if (!u) return node;
  return call("WEEKISO", args_of(std::move(u->this_)));
}

// The day number keeps its meaning: the source's numbering is rewritten into the target's own
// function, so Sunday stays Sunday whichever day each dialect counts from.
Built day_of_week_by_target(Expression node, const Pair& pair) {
  // Three parts must be present: the numbering the source's function uses, the operand, and a
  // target function with its correction. When one of them is missing the node stays as it is.
  const std::optional<WeekdayNumbering> want = weekday_numbering_of(node, pair.source);
  Expression* x = weekday_operand(node);
  if (!want || !x) return node;
  if (std::optional<Expression> out = weekday_for_target(*x, *want, pair.target)) return std::move(*out);
  return node;
}

// A date that ends its month keeps ending its month after months are added (Snowflake's rule).
Expression month_end_add(Expression d, Expression n) {
  // The type of a cast operand is copied before the operand is moved, because the sum below can
  // change it: in DuckDB a DATE plus an interval is a TIMESTAMP. The result is cast back at the
  // end.
  std::optional<DataType> kept;
  if (const Cast* c = d.get_if<Kind::Cast>()) kept = deep_copy(c->to);
  // A bare string has no date type for + and LAST_DAY to work on, so it becomes a timestamp first.
  // An operand of another kind is taken to have one.
  Expression d1 = is_string_literal(d) ? cast_node(std::move(d), timestamp_type()) : std::move(d);
  const CompactText* nt = number_text(n);
  Expression m;
  // Snowflake rounds a fractional count of months. A literal with a decimal point, also under a
  // minus sign, and a cast value take this path: TO_MONTHS(CAST(ROUND(n) AS INT)), so 2.7 adds
  // three months.
  if ((nt && nt->find('.') != std::string::npos) || n.is(Kind::Cast) ||
      (n.is(Kind::Neg) && number_text(n.get<Kind::Neg>().this_) &&
       number_text(n.get<Kind::Neg>().this_)->find('.') != std::string::npos)) {
    m = call("TO_MONTHS", args_of(cast_node(call("ROUND", args_of(std::move(n))), int_type())));
  } else {
    // An interval reads a signed number, or NULL, only in parentheses: INTERVAL (-1) MONTH.
    const bool wrap = (nt && !nt->empty() && nt->front() == '-') || n.is(Kind::Neg) || n.is(Kind::Null);
    m = interval_node(wrap ? paren(std::move(n)) : std::move(n), IntervalUnit::Month);
  }
  Expression sum = binary<Kind::Add>(d1.clone(), std::move(m));
  // The test asks whether the start is the last day of its month. 2024-02-29 plus one month is
  // 2024-03-29; since the start ends February, the result is LAST_DAY of that, 2024-03-31. From
  // 2024-02-28 the plain sum is used.
  Expression test = binary<Kind::Eq>(call("LAST_DAY", args_of(d1.clone())), d1.clone());
  // The sum is used twice, so the clone goes to LAST_DAY and the original to the ELSE branch.
  Expression end_of_sum = call("LAST_DAY", args_of(sum.clone()));
  Expression r = case_node(std::nullopt, when_of(std::move(test), std::move(end_of_sum)), std::move(sum));
  return kept ? cast_node(std::move(r), std::move(*kept)) : std::move(r);
}

Built add_months_by_target(Expression node, const Pair& pair) {
  BinaryFunc* a = node.get_if<Kind::AddMonths>();
  if (!a) return node;
  Expression d = std::move(a->this_), n = std::move(a->expression);
  // Both operands are moved out at the start; a target without a rule of its own gets them back
  // here, so the typed node leaves complete.
  auto restore = [&]() {
    a->this_ = std::move(d);
    a->expression = std::move(n);
    return Built(std::move(node));
  };
  // A string literal becomes a timestamp for targets whose date arithmetic does not read text;
  // other operands pass unchanged.
  auto ts_if_text = [](Expression x) -> Expression {
    if (is_string_literal(x)) return cast_node(std::move(x), timestamp_type());
    return x;
  };
  // The Hive family has ADD_MONTHS under this name, and below so does Snowflake. A Snowflake
  // source keeps it there, since the name carries the month-end rule that DATEADD does not have.
  if (pair.to(kHiveFamily)) return call("ADD_MONTHS", args_of(std::move(d), std::move(n)));
  if (pair.to(kSnowflake)) {
    if (pair.from(kSnowflake)) return call("ADD_MONTHS", args_of(std::move(d), std::move(n)));
    return call("DATEADD", args_of(ident_node("MONTH"), std::move(n), std::move(d)));
  }
  if (pair.to(kRedshift)) return call("DATEADD", args_of(ident_node("MONTH"), std::move(n), std::move(d)));
  if (pair.to(kTsqlFamily))
    return call("DATEADD", args_of(ident_node("MONTH"), std::move(n), cast_string_literal_to_datetime2(std::move(d))));
  if (pair.to(kTrinoFamily)) return call("DATE_ADD", args_of(str_lit("MONTH"), std::move(n), ts_if_text(std::move(d))));
  if (pair.to(kBigQuery)) {
    if (is_string_literal(d)) d = cast_node(std::move(d), custom_type("DATETIME"));
    return call("DATE_ADD", args_of(std::move(d), interval_node(std::move(n), IntervalUnit::Month)));
  }
  if (pair.to(kDuckDB)) {
    // Only a Snowflake source needs the month-end rule; for the others an interval is added
    // directly.
    if (pair.from(kSnowflake)) return month_end_add(std::move(d), std::move(n));
    return binary<Kind::Add>(ts_if_text(std::move(d)), interval_node(std::move(n), IntervalUnit::Month));
  }
  return restore();
}

Built months_between_by_target(Expression node, const Pair& pair) {
  BinaryFunc* m = node.get_as<BinaryFunc>();
  if (!m || !node.is(Kind::MonthsBetween)) return node;
  // MONTHS_BETWEEN(a, b) counts from b to a. The difference functions take the start first, so the
  // operands change places.
  if (pair.to(kSnowflake | kRedshift))
    return call("DATEDIFF", args_of(ident_node("MONTH"), std::move(m->expression), std::move(m->this_)));
  if (pair.to(kTrinoFamily))
    return call("DATE_DIFF", args_of(str_lit("MONTH"), std::move(m->expression), std::move(m->this_)));
  return node;
}

// ---------------------------------------------------------------- epochs, zones, time texts

Built convert_timezone_node(Expression node, const Pair&) {
  Function* f = fn_of(node);
  // Two arguments are the target zone and the timestamp; three have the source zone in front. A
  // call of another length is not understood and stays.
  if (!f || (f->args.size() != 2 && f->args.size() != 3)) return node;
  Expression out = Expression::make<Kind::ConvertTimezone>();
  ConvertTimezone& c = out.get<Kind::ConvertTimezone>();
  // i walks over the arguments, so both forms share the last two lines: the source zone, when
  // given, moves the start by one.
  std::size_t i = 0;
  if (f->args.size() == 3) c.source_tz = std::move(f->args[i++]);
  c.target_tz = std::move(f->args[i++]);
  c.timestamp = std::move(f->args[i]);
  return out;
}

// The text of argument i if it is there and is a string literal, otherwise nothing. The typed time
// nodes hold their format as text, so a computed format cannot go into them.
std::optional<std::string> literal_format(const std::vector<Expression>& args, std::size_t i) {
  if (i < args.size())
    if (const CompactText* s = string_text(args[i])) return *s;
  return std::nullopt;
}

Built ts_or_ds_to_date_node(Expression node, const Pair&) {
  Function* f = fn_of(node);
  if (!f || f->args.empty()) return node;
  Expression out = Expression::make<Kind::TsOrDsToDate>();
  TsOrDsToDate& t = out.get<Kind::TsOrDsToDate>();
  // The format is optional here: without one, or with one that is no literal, the node is built
  // without it.
  t.format = literal_format(f->args, 1);
  t.this_ = std::move(f->args[0]);
  return out;
}

Built unix_to_time_node(Expression node, const Pair&) {
  Function* f = fn_of(node);
  if (!f || f->args.empty()) return node;
  Expression out = Expression::make<Kind::UnixToTime>();
  out.get<Kind::UnixToTime>().this_ = std::move(f->args[0]);
  return out;
}

Built time_to_unix_node(Expression node, const Pair&) {
  Function* f = fn_of(node);
  if (!f || f->args.empty()) return node;
  return unary_of<Kind::TimeToUnix>(std::move(f->args[0]));
}

Built time_to_str_node(Expression node, const Pair&) {
  Function* f = fn_of(node);
  if (!f || f->args.size() < 2) return node;
  // Only a literal format fits the typed node, which lets the target translate it. With any other
  // format the call is written under its generic name and both arguments go through.
  if (auto fmt = literal_format(f->args, 1)) {
    Expression out = Expression::make<Kind::TimeToStr>();
    TimeToStr& t = out.get<Kind::TimeToStr>();
    t.this_ = std::move(f->args[0]);
    t.format = std::move(*fmt);
    return out;
  }
  return call("TIME_TO_STR", args_of(std::move(f->args[0]), std::move(f->args[1])));
}

Built str_to_unix_node(Expression node, const Pair&) {
  Function* f = fn_of(node);
  if (!f || f->args.size() < 2) return node;
  if (auto fmt = literal_format(f->args, 1)) {
    Expression out = Expression::make<Kind::StrToUnix>();
    StrToUnix& t = out.get<Kind::StrToUnix>();
    t.this_ = std::move(f->args[0]);
    t.format = std::move(*fmt);
    return out;
  }
  return call("STR_TO_UNIX", args_of(std::move(f->args[0]), std::move(f->args[1])));
}

Built unix_to_str_by_target(Expression node, const Pair& pair) {
  Function* f = fn_of(node);
  if (!f || f->args.empty()) return node;
  // One argument, or a literal format, gives the typed node. For a computed format the branches
  // below build the target's own functions, which take the format at run time.
  if (f->args.size() == 1 || is_string_literal(f->args[1])) {
    Expression out = Expression::make<Kind::UnixToStr>();
    UnixToStr& u = out.get<Kind::UnixToStr>();
    u.format = literal_format(f->args, 1);
    u.this_ = std::move(f->args[0]);
    return out;
  }
  Expression x = std::move(f->args[0]), fmt = std::move(f->args[1]);
  if (pair.to(kHiveFamily | kDoris | kStarRocks)) return call("FROM_UNIXTIME", args_of(std::move(x), std::move(fmt)));
  // The Trino family and DuckDB have no single call for it: the seconds become a timestamp first,
  // which is then formatted.
  if (pair.to(kTrinoFamily)) return call("DATE_FORMAT", args_of(call("FROM_UNIXTIME", args_of(std::move(x))), std::move(fmt)));
  if (pair.to(kDuckDB)) return call("STRFTIME", args_of(call("TO_TIMESTAMP", args_of(std::move(x))), std::move(fmt)));
  return call("UNIX_TO_STR", args_of(std::move(x), std::move(fmt)));
}

// Seconds since the epoch as text in the default form. Hive's FROM_UNIXTIME already returns text;
// the Trino family's and DuckDB's functions return a timestamp, so these are cast.
Built unix_to_time_str(Expression node, const Pair& pair) {
  Function* f = fn_of(node);
  if (!f || f->args.empty()) return node;
  Expression x = std::move(f->args[0]);
  if (pair.to(kHiveFamily)) return call("FROM_UNIXTIME", args_of(std::move(x)));
  if (pair.to(kTrinoFamily)) return cast_node(call("FROM_UNIXTIME", args_of(std::move(x))), varchar_type());
  if (pair.to(kDuckDB)) return cast_node(call("TO_TIMESTAMP", args_of(std::move(x))), text_type());
  return call("UNIX_TO_TIME_STR", args_of(std::move(x)));
}

// The text of a time as seconds since the epoch. The first group of targets reads the text
// directly, the Trino family needs it parsed with a format, and DuckDB takes it through a cast.
Built time_str_to_unix(Expression node, const Pair& pair) {
  Function* f = fn_of(node);
  if (!f || f->args.empty()) return node;
  Expression x = std::move(f->args[0]);
  static constexpr DialectSet kUnixTimestamp = DialectSet::of(D::MySQL, D::Hive, D::Doris, D::StarRocks);
  if (pair.to(kUnixTimestamp)) return call("UNIX_TIMESTAMP", args_of(std::move(x)));
  if (pair.to(kTrinoFamily))
    return call("TO_UNIXTIME", args_of(call("DATE_PARSE", args_of(std::move(x), str_lit("%Y-%m-%d %T")))));
  if (pair.to(kDuckDB)) return call("EPOCH", args_of(cast_node(std::move(x), timestamp_type())));
  return call("TIME_STR_TO_UNIX", args_of(std::move(x)));
}

Built str_to_date_by_target(Expression node, const Pair& pair) {
  Function* f = fn_of(node);
  if (!f || f->args.size() != 2) return node;
  Expression x = std::move(f->args[0]), fmt = std::move(f->args[1]);
  // F points into fmt. The branches that read F therefore do so before fmt is moved, or do not
  // move it at all.
  const CompactText* F = string_text(fmt);
  // A format computed at run time cannot be translated, so the call is passed on with it.
  if (!F) return call("STR_TO_DATE", args_of(std::move(x), std::move(fmt)));
  // Builds the typed node with x moved in; each path through the function calls it at most once.
  auto ts_or_ds = [&](std::optional<std::string> format) {
    Expression out = Expression::make<Kind::TsOrDsToDate>();
    TsOrDsToDate& t = out.get<Kind::TsOrDsToDate>();
    t.this_ = std::move(x);
    t.format = std::move(format);
    return out;
  };
  // With the default format the text is in ISO order, so a cast or the typed node without a format
  // is enough for the targets that read such texts themselves.
  if (dialects::is_default_date_or_timestamp_format(std::string_view(*F))) {
    if (pair.to(kTrinoFamily)) return cast_node(call("DATE_PARSE", args_of(std::move(x), std::move(fmt))), date_type());
    if (pair.to(kMysqlDorisStarrocks)) return call("STR_TO_DATE", args_of(std::move(x), std::move(fmt)));
    if (pair.to(kHive)) return cast_node(std::move(x), date_type());
    return ts_or_ds(std::nullopt);
  }
  if (pair.to(kMysqlDorisStarrocks)) {
    // MySQL's codes for a day and a month without a leading zero are %e and %c, and %T is the
    // whole time: '%-d/%-m/%Y %H:%M:%S' becomes '%e/%c/%Y %T'.
    std::string f2 = replace_all(replace_all(replace_all(*F, "%-d", "%e"), "%-m", "%c"), "%H:%M:%S", "%T");
    return call("STR_TO_DATE", args_of(std::move(x), Expression::string_literal_owned(std::move(f2))));
  }
  const std::string java = strftime_to_java_format(*F);
  // Hive goes by way of the epoch: UNIX_TIMESTAMP reads the text with the Java pattern,
  // FROM_UNIXTIME writes it in the default form, and the cast takes the date out of that.
  if (pair.to(kHive))
    return cast_node(call("FROM_UNIXTIME", args_of(call("UNIX_TIMESTAMP", args_of(std::move(x), str_lit(java))))),
                     date_type());
  if (pair.to(kSparkPair)) return call("TO_DATE", args_of(std::move(x), str_lit(java)));
  // In a Java date pattern a letter is a field, so the literal T between date and time has to be
  // quoted.
  if (pair.to(kDrill)) return call("TO_DATE", args_of(std::move(x), Expression::string_literal_owned(replace_all(java, "T", "'T'"))));
  return ts_or_ds(*F);
}

Built epoch_ms_by_target(Expression node, const Pair& pair) {
  UnaryFunc* e = node.get_if<Kind::EpochMs>();
  if (!e) return node;
  Expression x = std::move(e->this_);
  // POWER(10, 3), or POW for Trino: the 1000 that turns milliseconds into seconds.
  auto thousandth = [](std::string_view power) { return call(power, args_of(int_lit(10), int_lit(3))); };
  // The targets that take seconds divide, and the operand is cast to a floating type first where
  // integers would lose the rest: 1500 gives 1.5 and not 1.
  if (pair.to(kPostgresPair))
    return call("TO_TIMESTAMP", args_of(binary<Kind::Div>(cast_node(std::move(x), custom_type("DOUBLE PRECISION")), thousandth("POWER"))));
  if (pair.to(kMySQL)) return call("FROM_UNIXTIME", args_of(binary<Kind::Div>(std::move(x), thousandth("POWER"))));
  if (pair.to(kBigQuery | kSparkPair)) return call("TIMESTAMP_MILLIS", args_of(std::move(x)));
  if (pair.to(kTrinoPair))
    return call("FROM_UNIXTIME", args_of(binary<Kind::Div>(cast_node(std::move(x), double_type()), thousandth("POW"))));
  if (pair.to(kClickHouse)) {
    // The type is a nullable BIGINT, so that a NULL input survives the cast in ClickHouse.
    DT::Nullable n;
    n.inner = Box<DataType>(DataType(DT::BigInt{}));
    return call("fromUnixTimestamp64Milli", args_of(cast_node(std::move(x), DataType(std::move(n)))));
  }
  return call("EPOCH_MS", args_of(std::move(x)));
}

// Targets without the AT TIME ZONE operator use a function. The order of the arguments differs:
// Snowflake's CONVERT_TIMEZONE has the zone first, the others have it second.
Built at_time_zone_by_target(Expression node, const Pair& pair) {
  AtTimeZone* a = node.get_if<Kind::AtTimeZone>();
  if (!a) return node;
  Expression x = std::move(a->this_), zone = std::move(a->zone);
  if (pair.to(kBigQuery)) return call("TIMESTAMP", args_of(call("DATETIME", args_of(std::move(x), std::move(zone)))));
  if (pair.to(kSnowflake)) return call("CONVERT_TIMEZONE", args_of(std::move(zone), std::move(x)));
  if (pair.to(kSparkPair)) return call("FROM_UTC_TIMESTAMP", args_of(std::move(x), std::move(zone)));
  return call("AT_TIMEZONE", args_of(std::move(x), std::move(zone)));
}

// The count of digits after the last '.' of a time text: its fraction precision.
std::uint32_t fraction_digits(const Expression& x) {
  const CompactText* s = string_text(x);
  // A value that is no literal text has no digits to count and answers 0, which callers read as a
  // type without a precision.
  if (!s) return 0;
  const std::size_t dot = s->rfind('.');
  if (dot == std::string::npos) return 0;
  std::uint32_t n = 0;
  // Stops at the first character that is no digit, so an offset after the fraction is not counted:
  // '12:00:00.123+02:00' has three.
  for (std::size_t i = dot + 1; i < s->size() && (*s)[i] >= '0' && (*s)[i] <= '9'; ++i) ++n;
  return n;
}

// Casts a time text to the target's timestamp type. The second argument, a zone name, decides
// between the type with a zone and the one without; z stands for its presence.
Built time_str_to_time(Expression node, const Pair& pair) {
  Function* f = fn_of(node);
  if (!f || f->args.empty()) return node;
  std::optional<std::string> zone = literal_format(f->args, 1);
  Expression x = std::move(f->args[0]);
  const bool z = zone.has_value();
  static constexpr DialectSet kPlain = DialectSet::of(D::PostgreSQL, D::Materialize, D::RisingWave, D::Snowflake,
                                                      D::DuckDB, D::Redshift, D::Presto, D::Athena);
  if (pair.to(kPlain)) return cast_node(std::move(x), DataType(DT::Timestamp{std::nullopt, z}));
  if (pair.to(kTrino)) {
    const std::uint32_t n = fraction_digits(x);
    // Trino's bare TIMESTAMP keeps three digits, so the count found in the text is written as the
    // precision: a text ending in .123456 gives TIMESTAMP(6).
    return cast_node(std::move(x), DataType(DT::Timestamp{n ? std::optional<std::uint32_t>(n) : std::nullopt, z}));
  }
  if (pair.to(kMySQL)) {
    if (z) return call("TIMESTAMP", args_of(std::move(x)));
    const std::uint32_t n = fraction_digits(x);
    // MySQL's bare DATETIME rounds to whole seconds, hence DATETIME(n) when the text has a
    // fraction.
    return cast_node(std::move(x), custom_type(n ? "DATETIME(" + std::to_string(n) + ")" : "DATETIME"));
  }
  if (pair.to(kBigQuery)) return cast_node(std::move(x), z ? timestamp_type() : custom_type("DATETIME"));
  if (pair.to(kTsqlFamily)) {
    if (!z) return cast_node(std::move(x), custom_type("DATETIME2"));
    // The offset type reads the offset in the text, and AT TIME ZONE 'UTC' then expresses the
    // instant in UTC.
    return at_zone(cast_node(std::move(x), custom_type("DATETIMEOFFSET")), str_lit("UTC"));
  }
  if (pair.to(kClickHouse)) {
    if (!z) return cast_node(std::move(x), custom_type("DateTime64(6)"));
    // In '2020-01-01 00:00:00-08:00' the hyphens of the date are at 4 and 7 and the offset sign at
    // 19. A sign from position 11 on therefore belongs to an offset, which is cut off because the
    // zone is named in the type instead.
    if (const CompactText* s = string_text(x)) {
      const std::size_t sign = s->find_last_of("+-");
      if (sign != std::string::npos && sign >= 11) x = str_lit(std::string_view(*s).substr(0, sign));
    }
    return cast_node(std::move(x), custom_type("DateTime64(6, '" + *zone + "')"));
  }
  if (pair.to(kDoris)) return cast_node(std::move(x), custom_type("DATETIME"));
  // SQLite keeps times as text, so no cast is written.
  if (pair.to(kSQLite)) return x;
  return cast_node(std::move(x), timestamp_type());
}

// ---------------------------------------------------------------- date keys and date texts

DataType text_type_for(const Pair& pair) {
  // The target's name for an unbounded text type, used wherever a date is turned into text below.
  if (pair.to(kHiveFamily)) return custom_type("STRING");
  if (pair.to(kDuckDB)) return text_type();
  return varchar_type();
}
DataType int_type_for(const Pair& pair) {
  // The custom name fixes the spelling INT for these targets; the others get the typed integer and
  // spell it themselves.
  static constexpr DialectSet kCustomInt =
      DialectSet::of(D::SQLite, D::Trino, D::Presto, D::Redshift, D::TSQL, D::Athena, D::Fabric);
  return pair.to(kCustomInt) ? custom_type("INT") : int_type();
}

// A pointer to the first argument of a call, or null when there is none. The date builders below
// move the argument out through it.
Expression* first_arg(Expression& node) {
  Function* f = fn_of(node);
  return f && !f->args.empty() ? &f->args[0] : nullptr;
}

// A date key is the date as a number of eight digits: 2024-03-05 is formatted as '20240305' and
// cast to 20240305. The Hive family takes the pattern in Java letters, the Trino family and the
// remaining targets in percent codes.
Built date_to_date_key(Expression node, const Pair& pair) {
  Expression* a = first_arg(node);
  if (!a) return node;
  Expression x = std::move(*a);
  Expression inner;
  if (pair.to(kHiveFamily)) inner = call("DATE_FORMAT", args_of(std::move(x), str_lit("yyyyMMdd")));
  else if (pair.to(kTrinoFamily)) inner = call("DATE_FORMAT", args_of(std::move(x), str_lit("%Y%m%d")));
  else if (pair.to(kDrill)) inner = call("TO_DATE", args_of(std::move(x), str_lit("yyyyMMdd")));
  else inner = call("STRFTIME", args_of(std::move(x), str_lit("%Y%m%d")));
  return cast_node(std::move(inner), int_type_for(pair));
}

// The reverse of date_to_date_key: the number is cast to text first, because the parsing functions
// read text, and is then parsed as year, month and day without separators.
Built date_key_to_date(Expression node, const Pair& pair) {
  Expression* a = first_arg(node);
  if (!a) return node;
  Expression x = std::move(*a);
  if (pair.to(kHiveFamily)) return call("TO_DATE", args_of(cast_node(std::move(x), custom_type("STRING")), str_lit("yyyyMMdd")));
  if (pair.to(kTrinoFamily))
    return cast_node(call("DATE_PARSE", args_of(cast_node(std::move(x), varchar_type()), str_lit("%Y%m%d"))), date_type());
  if (pair.to(kDuckDB))
    return cast_node(call("STRPTIME", args_of(cast_node(std::move(x), text_type()), str_lit("%Y%m%d"))), date_type());
  if (pair.to(kDrill)) return call("TO_DATE", args_of(cast_node(std::move(x), varchar_type()), str_lit("yyyyMMdd")));
  return call("DI_TO_DATE", args_of(std::move(x)));
}

// Accepts a date text, a timestamp text or a key. The hyphens are removed and the first eight
// characters kept: '2024-03-05 10:00' becomes '20240305 10:00', then '20240305', then the number.
// A key comes through unchanged.
Built ts_or_di_to_date_key(Expression node, const Pair& pair) {
  Expression* a = first_arg(node);
  if (!a) return node;
  Expression replaced = call("REPLACE", args_of(cast_node(std::move(*a), text_type_for(pair)), str_lit("-"), str_lit("")));
  return cast_node(call("SUBSTR", args_of(std::move(replaced), int_lit(1), int_lit(8))), int_type_for(pair));
}

Built date_text_of_timestamp(Expression node, const Pair& pair) {
  Expression* a = first_arg(node);
  if (!a) return node;
  static constexpr DialectSet kString = DialectSet::of(D::Hive, D::Spark, D::Databricks, D::MySQL, D::Doris, D::StarRocks);
  static constexpr DialectSet kText = DialectSet::of(D::PostgreSQL, D::DuckDB, D::Materialize);
  DataType t = pair.to(kString) ? custom_type("STRING") : pair.to(kText) ? text_type() : varchar_type();
  // The first ten characters of a timestamp's text are its date, as in '2024-03-05' from
  // '2024-03-05 10:00:00'.
  SubstringFunc s;
  s.this_ = cast_node(std::move(*a), std::move(t));
  s.start = int_lit(1);
  s.length = int_lit(10);
  return Expression::make<Kind::Substring>(std::move(s));
}

Built date_str_to_date(Expression node, const Pair& pair) {
  Expression* a = first_arg(node);
  if (!a) return node;
  Expression x = std::move(*a);
  // SQLite has no date type; the text is the date there.
  if (pair.to(kSQLite)) return x;
  return cast_node(std::move(x), date_type());
}

Built time_str_to_date(Expression node, const Pair& pair) {
  Expression* a = first_arg(node);
  if (!a) return node;
  Expression x = std::move(*a);
  static constexpr DialectSet kToDate = DialectSet::of(D::Snowflake, D::Hive, D::Doris, D::StarRocks);
  if (pair.to(kToDate)) return call("TO_DATE", args_of(std::move(x)));
  if (pair.to(kTrinoFamily)) return cast_node(std::move(x), timestamp_type());
  return cast_node(std::move(x), date_type());
}

// A plain cast to text: the engines write a date in the form YYYY-MM-DD.
Built date_to_date_str(Expression node, const Pair& pair) {
  Expression* a = first_arg(node);
  if (!a) return node;
  return cast_node(std::move(*a), text_type_for(pair));
}

Built time_to_time_str(Expression node, const Pair& pair) {
  Expression* a = first_arg(node);
  if (!a) return node;
  static constexpr DialectSet kString = DialectSet::of(D::Hive, D::Spark, D::Databricks, D::Doris, D::StarRocks);
  // Redshift cuts a bare VARCHAR at 256 characters, so the longest form is asked for.
  DataType t = pair.to(kString)     ? custom_type("STRING")
               : pair.to(kDuckDB)   ? text_type()
               : pair.to(kRedshift) ? custom_type("VARCHAR(MAX)")
                                    : varchar_type();
  return cast_node(std::move(*a), std::move(t));
}

Built ts_or_ds_add(Expression node, const Pair& pair) {
  Function* f = fn_of(node);
  // Three arguments are expected: the value, the count and the unit. The unit is upper-cased for
  // the comparison in listed_unit and stands for DAY when it is no literal text.
  if (!f || f->args.size() != 3) return node;
  const CompactText* us = string_text(f->args[2]);
  const std::string U = us ? upper(*us) : "DAY";
  const IntervalUnit unit = listed_unit(U);
  Expression x = std::move(f->args[0]), n = std::move(f->args[1]);
  // The count and the unit travel together as an interval for the targets that add intervals.
  if (pair.to(kMySQL)) return call("DATE_ADD", args_of(std::move(x), interval_node(std::move(n), unit)));
  if (pair.to(kDuckDB)) return binary<Kind::Add>(cast_node(std::move(x), date_type()), interval_node(std::move(n), unit));
  if (pair.to(kDrill)) return call("DATE_ADD", args_of(cast_node(std::move(x), date_type()), interval_node(std::move(n), unit)));
  if (pair.to(kHiveFamily)) return call("DATE_ADD", args_of(std::move(x), std::move(n)));
  // The value is cast in two steps: through a timestamp, since the text may have a time of day,
  // and then to a date, which drops it.
  if (pair.to(kTrinoFamily))
    return call("DATE_ADD", args_of(str_lit(U), std::move(n), cast_node(cast_node(std::move(x), timestamp_type()), date_type())));
  return call("TS_OR_DS_ADD", args_of(std::move(x), std::move(n), std::move(f->args[2])));
}

// A count of days since 1970-01-01 as a date: 365 gives 1971-01-01. BigQuery and Spark have the
// function; the other targets add the days to epoch_date in their own syntax.
Built date_from_unix_date(Expression node, const Pair& pair) {
  Function* f = fn_of(node);
  if (!f) return node;
  if (pair.to(kBigQuery | kSparkPair)) return call("DATE_FROM_UNIX_DATE", std::move(f->args));
  if (f->args.empty()) return node;
  Expression x = std::move(f->args[0]);
  // The count is written into the interval's text here, as in INTERVAL '365 DAY', because the unit
  // has to stand inside the quotes.
  if (pair.to(kPgLike)) return binary<Kind::Add>(epoch_date(), text_interval(literal_string_value(x) + " DAY"));
  static constexpr DialectSet kDateAdd = DialectSet::of(D::MySQL, D::Doris, D::StarRocks, D::Drill);
  if (pair.to(kDateAdd)) return call("DATE_ADD", args_of(epoch_date(), interval_node(std::move(x), IntervalUnit::Day)));
  if (pair.to(kSnowflake | kRedshift | kTsql)) return call("DATEADD", args_of(ident_node("DAY"), std::move(x), epoch_date()));
  if (pair.to(kDuckDB)) return binary<Kind::Add>(epoch_date(), interval_node(std::move(x), IntervalUnit::Day));
  if (pair.to(kHive)) return call("DATE_ADD", args_of(epoch_date(), std::move(x)));
  if (pair.to(kTrinoFamily)) return call("DATE_ADD", args_of(str_lit("DAY"), std::move(x), epoch_date()));
  return call("DATE_FROM_UNIX_DATE", args_of(std::move(x)));
}


// ---------------------------------------------------------------- JSON

// The segments of a string-literal path as string arguments, up to the first empty one; any other
// path is the one argument.
void push_path_arguments(std::vector<Expression>& args, Expression path) {
  // PostgreSQL's path functions take one argument per step, where the source has one path string.
  const CompactText* t = string_text(path);
  if (!t) {
    args.push_back(std::move(path));
    return;
  }
  // Stops at the first empty segment instead of skipping it, so that the steps after it are not
  // attached to the wrong parent.
  for (const std::string& seg : parse_json_path_segments(*t)) {
    if (seg.empty()) break;
    args.push_back(str_lit(seg));
  }
}

Built json_extract_for_postgres_or_hive(Expression node, const Pair& pair) {
  JsonExtractFunc* j = node.get_if<Kind::JsonExtract>();
  if (!j) return node;
  // PostgreSQL gets the JSON value; the other member of the pair, which has only the text
  // function, gets the text.
  if (pair.to(kPostgresPair)) {
    std::vector<Expression> args = args_of(std::move(j->this_));
    push_path_arguments(args, std::move(j->path));
    return call(pair.to(kPostgreSQL) ? "JSON_EXTRACT_PATH" : "JSON_EXTRACT_PATH_TEXT", std::move(args));
  }
  Expression p = std::move(j->path);
  // GET_JSON_OBJECT reads keys in brackets only with single quotes, so double ones in a literal
  // path are rewritten. A computed path is passed on as it is.
  if (const CompactText* t = string_text(p)) p = Expression::string_literal_owned(json_path_bracket_keys_single_quoted(*t));
  return call("GET_JSON_OBJECT", args_of(std::move(j->this_), std::move(p)));
}

Built json_extract_scalar_as_get_json_object(Expression node, const Pair&) {
  // The path already has the form GET_JSON_OBJECT reads, so just the two operands are passed on.
  JsonExtractFunc* j = node.get_if<Kind::JsonExtractScalar>();
  if (!j) return node;
  return call("GET_JSON_OBJECT", args_of(std::move(j->this_), std::move(j->path)));
}

// A parse may be a plain call or its typed node; both count, so that a document is not parsed a
// second time.
bool is_parse_json(const Expression& e) { return call_named(e, "PARSE_JSON") || e.is(Kind::ParseJson); }

// JSON_QUERY and JSON_VALUE share one payload and most of the branches; query remembers which one
// it was for the targets that keep the two names.
Built json_query_or_value_by_target(Expression node, const Pair& pair) {
  const bool query = node.is(Kind::JsonQuery);
  if (!query && !node.is(Kind::JsonValue)) return node;
  JsonExtractFunc& j = *node.get_as<JsonExtractFunc>();
  if (pair.to(kPostgresPair)) return call("JSON_EXTRACT_PATH_TEXT", args_of(std::move(j.this_), std::move(j.path)));
  if (pair.to(kSnowflake)) {
    Expression d = is_parse_json(j.this_) ? std::move(j.this_) : call("PARSE_JSON", args_of(std::move(j.this_)));
    Expression p = std::move(j.path);
    // GET_PATH takes a path relative to the document, so '$.a.b' becomes 'a.b'.
    if (const CompactText* t = string_text(p); t && t->starts_with("$.")) p = str_lit(std::string_view(*t).substr(2));
    return call("GET_PATH", args_of(std::move(d), std::move(p)));
  }
  if (pair.to(kDuckDB | kSQLite)) {
    JsonExtractFunc out = std::move(j);
    // The payload is reused, with the arrow form switched on and the #> form switched off, so that
    // exactly one of the two spellings is set.
    out.arrow_syntax = true;
    out.hash_arrow_syntax = false;
    return Expression::make<Kind::JsonExtract>(std::move(out));
  }
  if (pair.to(kHiveFamily)) return call("GET_JSON_OBJECT", args_of(std::move(j.this_), std::move(j.path)));
  if (pair.to(kTsqlFamily)) {
    // JSON_QUERY answers objects and arrays and gives NULL for a scalar; JSON_VALUE does the
    // reverse. ISNULL of the two returns whichever applies. Both need the operands, so the first
    // call takes clones.
    Expression q = call("JSON_QUERY", args_of(j.this_.clone(), j.path.clone()));
    return call("ISNULL", args_of(std::move(q), call("JSON_VALUE", args_of(std::move(j.this_), std::move(j.path)))));
  }
  return call(query ? "JSON_QUERY" : "JSON_VALUE", args_of(std::move(j.this_), std::move(j.path)));
}

Built to_json_by_target(Expression node, const Pair& pair) {
  UnaryFunc* t = node.get_if<Kind::ToJson>();
  if (!t) return node;
  Expression x = std::move(t->this_);
  // The source's result is text. Trino's cast gives a JSON value, which JSON_FORMAT writes out;
  // DuckDB's TO_JSON gives JSON too and is cast to text below.
  if (pair.to(kTrinoPair)) return call("JSON_FORMAT", args_of(cast_node(std::move(x), custom_type("JSON"))));
  if (pair.to(kBigQuery)) return call("TO_JSON_STRING", args_of(std::move(x)));
  if (pair.to(kDuckDB)) return cast_node(unary_of<Kind::ToJson>(std::move(x)), text_type());
  return unary_of<Kind::ToJson>(std::move(x));
}

Built json_group_object_call(Expression node, const Pair&) {
  if (Function* f = fn_of(node)) return call("JSON_GROUP_OBJECT", std::move(f->args));
  // Renamed in place: DISTINCT, FILTER and the ORDER BY of the call decide its value.
  if (AggregateFunction* a = node.get_if<Kind::AggregateFunction>()) a->name = "JSON_GROUP_OBJECT";
  return node;
}

Built json_exists_of_key(Expression node, const Pair&) {
  Function* f = fn_of(node);
  if (!f || f->args.size() != 2) return node;
  // The key must be literal text to be put into a path: 'name' becomes '$.name'. A computed key
  // leaves the call as it came.
  const CompactText* k = string_text(f->args[1]);
  if (!k) return node;
  Expression path = Expression::string_literal_owned("$." + *k);
  return call("JSON_EXISTS", args_of(std::move(f->args[0]), std::move(path)));
}

Built json_keys_by_target(Expression node, const Pair& pair) {
  UnaryFunc* k = node.get_if<Kind::JsonKeys>();
  if (!k) return node;
  if (pair.to(kSnowflake)) return call("OBJECT_KEYS", args_of(std::move(k->this_)));
  if (pair.to(kSparkPair)) return call("JSON_OBJECT_KEYS", args_of(std::move(k->this_)));
  return node;
}

// Takes the parse off and leaves its operand, for targets that read JSON straight from text.
Built parse_json_unwrapped(Expression node, const Pair&) {
  UnaryFunc* p = node.get_if<Kind::ParseJson>();
  if (!p) return node;
  Expression x = std::move(p->this_);
  return x;
}


// Both extraction kinds carry the same payload. Null for another kind, so callers test the pointer
// and not the kind.
JsonExtractFunc* extract_payload(Expression& node) {
  if (node.is(Kind::JsonExtract) || node.is(Kind::JsonExtractScalar)) return node.get_as<JsonExtractFunc>();
  return nullptr;
}

// A string-literal path replaced by `text` only when the text changed.
void replace_path_if_changed(JsonExtractFunc& j, std::string text) {
  const CompactText* t = string_text(j.path);
  if (t && *t != text) j.path = Expression::string_literal_owned(std::move(text));
}

Built json_extract_arrow(Expression node, const Pair& pair) {
  JsonExtractFunc* j = node.get_if<Kind::JsonExtract>();
  if (!j) return node;
  j->arrow_syntax = true;
  if (const CompactText* t = string_text(j->path)) {
    // SQLite gets its path simplified first; DuckDB keeps the path as written apart from the keys
    // in brackets, which become dotted for both.
    std::string text = pair.to(kSQLite) ? simplify_json_path(*t) : t->str();
    replace_path_if_changed(*j, json_path_bracket_keys_to_dotted(text));
  }
  return node;
}

// Only the path changes here. The literal is replaced only when the rewrite made a difference, so
// an unaffected node keeps the one it had.
Built json_extract_path_for_mysql_or_bigquery(Expression node, const Pair& pair) {
  JsonExtractFunc* j = node.get_if<Kind::JsonExtract>();
  if (!j) return node;
  if (const CompactText* t = string_text(j->path)) {
    if (pair.to(kMySQL)) replace_path_if_changed(*j, json_path_bracket_keys_to_dotted(*t));
    else if (pair.to(kBigQuery)) replace_path_if_changed(*j, json_path_bracket_keys_single_quoted(simplify_json_path(*t)));
  }
  return node;
}

Built json_extract_for_tsql(Expression node, const Pair&) {
  JsonExtractFunc* j = extract_payload(node);
  if (!j) return node;
  Expression p = std::move(j->path);
  if (const CompactText* t = string_text(p))
    p = Expression::string_literal_owned(json_path_bracket_keys_to_dotted(simplify_json_path(*t)));
  // The same pair of calls as in json_query_or_value_by_target, since an extraction may meet an
  // object or a scalar. The path is normalised once and then cloned, so that the two calls ask for
  // the same place.
  Expression q = call("JSON_QUERY", args_of(j->this_.clone(), p.clone()));
  return call("ISNULL", args_of(std::move(q), call("JSON_VALUE", args_of(std::move(j->this_), std::move(p)))));
}

Built json_extract_for_clickhouse(Expression node, const Pair&) {
  // A path segment counts as an index only when it is made of digits alone; see
  // clickhouse_json_extract.
  return clickhouse_json_extract(std::move(node), ClickhouseJsonKeys::UnsignedIndexes);
}

Built json_extract_scalar_by_target(Expression node, const Pair& pair) {
  JsonExtractFunc* j = node.get_if<Kind::JsonExtractScalar>();
  if (!j) return node;
  if (pair.to(kPostgresPair)) {
    std::vector<Expression> args = args_of(std::move(j->this_));
    // One argument per step again, but with the text function for the whole pair, since a scalar
    // extraction returns text.
    push_path_arguments(args, std::move(j->path));
    return call("JSON_EXTRACT_PATH_TEXT", std::move(args));
  }
  if (pair.to(kSnowflake)) {
    Expression p = std::move(j->path);
    if (const CompactText* t = string_text(p)) p = Expression::string_literal_owned(strip_json_path_root(*t));
    return call("JSON_EXTRACT_PATH_TEXT", args_of(std::move(j->this_), std::move(p)));
  }
  if (pair.to(kDuckDB | kSQLite)) {
    // A fresh payload rather than a moved one: operand, path and RETURNING are taken over, and
    // every other option starts at its default, with the arrow form set.
    JsonExtractFunc out;
    out.this_ = std::move(j->this_);
    out.path = std::move(j->path);
    out.returning = std::move(j->returning);
    out.arrow_syntax = true;
    return Expression::make<Kind::JsonExtractScalar>(std::move(out));
  }
  return node;
}

// Snowflake reads a path out of a parsed document with GET_PATH and a path without its root.
Built json_extract_get_path(Expression node, const Pair&) {
  JsonExtractFunc* j = node.get_if<Kind::JsonExtract>();
  if (!j) return node;
  Expression d;
  // f points into the operand. The branches that still read through it clone what they need, and
  // only the last branch, which does not, moves the operand.
  const Function* f = j->this_.get_if<Kind::Function>();
  // A document the source already parsed (the call or its typed node) is not parsed twice.
  if (is_parse_json(j->this_) || (f && iequals(f->name, "GET_PATH"))) d = j->this_.clone();
  else if (f && iequals(f->name, "JSON") && f->args.size() == 1) d = call("PARSE_JSON", args_of(f->args[0].clone()));
  else d = call("PARSE_JSON", args_of(std::move(j->this_)));
  Expression p = std::move(j->path);
  if (const CompactText* t = string_text(p)) {
    // '$.a.b' becomes 'a.b' and '$[0].a' becomes '[0].a'. The longer prefix is tested first;
    // otherwise the dot would be left at the front.
    if (t->starts_with("$.")) p = Expression::string_literal_owned(simplify_json_path(std::string_view(*t).substr(2)));
    else if (t->starts_with("$")) p = Expression::string_literal_owned(simplify_json_path(std::string_view(*t).substr(1)));
  }
  return call("GET_PATH", args_of(std::move(d), std::move(p)));
}

// ---------------------------------------------------------------- string aggregation and text

Expression group_concat_node(Expression x, std::optional<Expression> sep, std::optional<std::vector<Ordered>> order,
                             bool distinct, std::optional<Expression> filter) {
  // These three helpers differ only in the node kind. They share one argument order, so a builder
  // can switch from one aggregate to another by changing the name alone.
  return text_aggregate<Kind::GroupConcat>(std::move(x), std::move(sep), std::move(order), distinct, std::move(filter));
}

Expression string_agg_node(Expression x, std::optional<Expression> sep, std::optional<std::vector<Ordered>> order,
                           bool distinct, std::optional<Expression> filter) {
  return text_aggregate<Kind::StringAgg>(std::move(x), std::move(sep), std::move(order), distinct, std::move(filter));
}

Expression list_agg_node(Expression x, std::optional<Expression> sep, std::optional<std::vector<Ordered>> order,
                         bool distinct, std::optional<Expression> filter) {
  return text_aggregate<Kind::ListAgg>(std::move(x), std::move(sep), std::move(order), distinct, std::move(filter));
}

// Targets that write GROUP_CONCAT with ORDER BY and SEPARATOR inside the parentheses. SQLite is
// handled apart, since its call is given no order.
constexpr DialectSet kGroupConcatTargets = DialectSet::of(D::MySQL, D::Doris, D::StarRocks, D::SingleStore);

}  // namespace

Result<Expression> within_group_string_agg(Expression node, const Pair& pair, const WithinGroupOptions& options) {
  // The caller guarantees a WITHIN GROUP node. The function reads the value, separator and
  // DISTINCT out of whichever form the aggregate has and then builds the target's form. A path
  // that gives up returns before it has moved anything.
  WithinGroup& w = node.get<Kind::WithinGroup>();
  Expression v;
  Expression s;
  bool d = false;
  Expression& agg = w.this_;
  if (StringAggFunc* sa = agg.get_if<Kind::StringAgg>()) {
    // Without a separator there is no text to join with, so the node stays.
    if (!sa->separator) return node;
    v = std::move(sa->this_);
    s = std::move(*sa->separator);
    d = sa->distinct;
  } else if (ListAggFunc* la = agg.get_if<Kind::ListAgg>()) {
    v = std::move(la->this_);
    // LISTAGG may omit the separator and then joins with nothing between the values.
    s = la->separator ? std::move(*la->separator) : str_lit("");
    d = la->distinct;
  } else {
    std::vector<Expression>* args = nullptr;
    // A view of the name inside the aggregate, which stays valid because only arguments are moved
    // out below, not the aggregate itself.
    std::string_view name;
    if (Function* f = agg.get_if<Kind::Function>()) {
      args = &f->args;
      name = f->name;
    } else if (AggregateFunction* a = agg.get_if<Kind::AggregateFunction>()) {
      args = &a->args;
      name = a->name;
      // The plain function form has no DISTINCT to carry over here, so d keeps its false from
      // above.
      d = a->distinct;
    } else {
      return node;
    }
    if (iequals(name, "LISTAGG")) {
      // Whether LISTAGG with one argument is a join or is left alone is the caller's decision,
      // given in options.
      if (args->empty() || (args->size() == 1 && !options.one_argument_listagg_joins)) return node;
      v = std::move((*args)[0]);
      s = args->size() >= 2 ? std::move((*args)[1]) : str_lit("");
    } else if (iequals(name, "STRING_AGG")) {
      if (args->size() < 2) return node;
      v = std::move((*args)[0]);
      s = std::move((*args)[1]);
    } else {
      return node;
    }
  }
  // Taken last: from here on each branch builds a new node and nothing returns the old one.
  std::vector<Ordered> o = std::move(w.order_by);
  if (pair.to(kGroupConcatTargets)) return group_concat_node(std::move(v), std::move(s), std::move(o), d, std::nullopt);
  if (pair.to(kSQLite)) return group_concat_node(std::move(v), std::move(s), std::nullopt, d, std::nullopt);
  // T-SQL keeps the order outside the call, in STRING_AGG(v, s) WITHIN GROUP (ORDER BY ...), so
  // the wrapper is built again. The remaining targets take the order inside the call.
  if (pair.to(kTsqlFamily)) {
    WithinGroup out;
    out.this_ = string_agg_node(std::move(v), std::move(s), std::nullopt, d, std::nullopt);
    out.order_by = std::move(o);
    return Expression::make<Kind::WithinGroup>(std::move(out));
  }
  return string_agg_node(std::move(v), std::move(s), std::move(o), d, std::nullopt);
}

namespace {

Built string_agg_by_target(Expression node, const Pair& pair) {
  // Two node kinds lead to this action: the aggregate alone, and the aggregate inside WITHIN
  // GROUP, which the function above handles with its default options.
  if (node.is(Kind::WithinGroup)) return within_group_string_agg(std::move(node), pair, WithinGroupOptions{});
  StringAggFunc* s = node.get_if<Kind::StringAgg>();
  if (!s) return node;
  if (pair.to(kGroupConcatTargets)) {
    // The shared helper has no parameter for a limit, so it is set aside and put on the new node
    // afterwards.
    std::optional<Expression> limit = std::move(s->limit);
    Expression g = group_concat_node(std::move(s->this_), std::move(s->separator), std::move(s->order_by), s->distinct,
                                     std::move(s->filter));
    if (GroupConcatFunc* gc = g.get_if<Kind::GroupConcat>()) gc->limit = std::move(limit);
    return g;
  }
  if (pair.to(kSparkPair))
    return list_agg_node(std::move(s->this_), std::move(s->separator), std::move(s->order_by), s->distinct,
                         std::move(s->filter));
  if (pair.to(kSQLite))
    return group_concat_node(std::move(s->this_), std::move(s->separator), std::nullopt, s->distinct, std::move(s->filter));
  return node;
}

Built group_concat_by_target(Expression node, const Pair& pair) {
  GroupConcatFunc* g = node.get_if<Kind::GroupConcat>();
  if (!g) return node;
  // MySQL's GROUP_CONCAT joins with a comma when no separator is given, while other aggregates
  // require one or default to something else, so the comma is written out. The separator is moved,
  // so one path may ask for it once.
  auto sep = [&]() -> Expression { return g->separator ? std::move(*g->separator) : str_lit(","); };
  static constexpr DialectSet kStringAgg =
      DialectSet::of(D::PostgreSQL, D::Snowflake, D::DuckDB, D::Hive, D::Redshift, D::ClickHouse);
  if (pair.to(kStringAgg)) {
    std::optional<std::vector<Ordered>> order = std::move(g->order_by);
    // MySQL sorts NULLs as the smallest value, PostgreSQL as the largest. A key without a NULLS
    // clause therefore gets the source's place: first when ascending, last when descending.
    if (order && pair.to(kPostgreSQL))
      for (Ordered& o : *order)
        if (!o.nulls_first) o.nulls_first = !o.desc;
    Expression s = sep();
    // GROUP_CONCAT(a, b) joins its arguments for each row; the helper turns such a CONCAT into a
    // || b, which is one value for the aggregate.
    return string_agg_node(concat_to_concat_operator_chain(std::move(g->this_)), std::move(s), std::move(order),
                           g->distinct, std::move(g->filter));
  }
  if (pair.to(DialectSet::of(D::MySQL, D::StarRocks, D::SingleStore))) {
    // These targets read the node as it is; the comma is written out so that the text does not
    // depend on a default.
    if (!g->separator) g->separator = str_lit(",");
    return node;
  }
  if (pair.to(kSQLite))
    return group_concat_node(concat_to_concat_operator_chain(std::move(g->this_)), std::move(g->separator), std::nullopt,
                             g->distinct, std::move(g->filter));
  // Spark reads FILTER on every aggregate: the condition is kept, not lost.
  if (pair.to(kSparkPair)) {
    Expression s = sep();
    return list_agg_node(std::move(g->this_), std::move(s), std::move(g->order_by), g->distinct, std::move(g->filter));
  }
  // LISTAGG and ARRAY_JOIN take text: a CONCAT of several values casts each one.
  if (pair.to(DialectSet::of(D::Trino))) {
    Expression s = sep();
    return list_agg_node(concat_with_varchar_casts(std::move(g->this_)), std::move(s), std::move(g->order_by),
                         g->distinct, std::move(g->filter));
  }
  if (pair.to(DialectSet::of(D::Presto))) {
    // Presto has no LISTAGG: the values are gathered by ARRAY_AGG, which takes DISTINCT, the
    // filter and the order, and ARRAY_JOIN puts the separator between them.
    AggFunc a;
    a.this_ = concat_with_varchar_casts(std::move(g->this_));
    a.distinct = g->distinct;
    a.filter = std::move(g->filter);
    if (g->order_by) a.order_by = std::move(*g->order_by);
    ArrayJoinFunc j;
    j.this_ = Expression::make<Kind::ArrayAgg>(std::move(a));
    j.separator = sep();
    return Expression::make<Kind::ArrayJoin>(std::move(j));
  }
  if (pair.to(kTsql)) {
    Expression s = sep();
    // T-SQL joins text with +, hence another helper for a CONCAT of several values.
    return string_agg_node(concat_to_plus_chain(std::move(g->this_)), std::move(s), std::move(g->order_by), false,
                           std::move(g->filter));
  }
  return node;
}

// sp = STRPOS(SUBSTRING(s, p), sub) shifted back by p: 0 stays 0.
Built str_position_node(Expression node, const Pair& pair) {
  // Searching for 'b' in 'abcb' from 3: SUBSTRING gives 'cb', STRPOS finds 2, and 2 + 3 - 1 = 4 is
  // the place in the whole text.
  StrPosition* sp = node.get_if<Kind::StrPosition>();
  if (!sp || !pair.to(kTrinoFamily | kDuckDB)) return node;
  Expression sub = sp->substr ? std::move(*sp->substr) : null_node();
  // Without a start the search begins at 1, and the correction adds nothing.
  Expression p = sp->position ? std::move(*sp->position) : int_lit(1);
  Expression found = call("STRPOS", args_of(call("SUBSTRING", args_of(std::move(sp->this_), p.clone())), std::move(sub)));
  // A search that finds nothing gives 0, which must not be shifted, or it would look like a place
  // in the text. The search is therefore written twice, once for this test and once for the sum.
  Expression test = binary<Kind::Eq>(found.clone(), int_lit(0));
  Expression branch = binary<Kind::Sub>(binary<Kind::Add>(std::move(found), std::move(p)), int_lit(1));
  if (pair.to(kTrinoFamily)) return call("IF", args_of(std::move(test), int_lit(0), std::move(branch)));
  return case_node(std::nullopt, when_of(std::move(test), int_lit(0)), std::move(branch));
}

Built str_position_by_target(Expression node, const Pair& pair) {
  Function* f = fn_of(node);
  if (!f || f->args.size() < 2) return node;
  std::vector<Expression>& a = f->args;
  // The four arguments are the text, the text to look for, the start and the occurrence; the last
  // two are optional. The targets disagree on the order of the first two and on whether a start is
  // possible.
  Expression a0 = std::move(a[0]), a1 = std::move(a[1]);
  std::optional<Expression> a2 = a.size() >= 3 ? std::optional<Expression>(std::move(a[2])) : std::nullopt;
  std::optional<Expression> a3 = a.size() >= 4 ? std::optional<Expression>(std::move(a[3])) : std::nullopt;
  // Adds the start when there is one. It moves the start out, so the branches that call it return
  // directly afterwards.
  auto with_start = [&](std::vector<Expression> args) {
    if (a2) args.push_back(std::move(*a2));
    return args;
  };
  static constexpr DialectSet kLocate = DialectSet::of(D::MySQL, D::Hive, D::Spark, D::Databricks, D::Doris,
                                                       D::StarRocks, D::SingleStore, D::TiDB);
  static constexpr DialectSet kInstr = DialectSet::of(D::BigQuery, D::Oracle, D::Teradata);
  // LOCATE and CHARINDEX take the text to look for first, INSTR and POSITION take it second.
  if (pair.to(kLocate)) return call("LOCATE", with_start(args_of(std::move(a1), std::move(a0))));
  if (pair.to(kSnowflake | kTsqlFamily)) return call("CHARINDEX", with_start(args_of(std::move(a1), std::move(a0))));
  if (pair.to(kInstr)) {
    std::vector<Expression> args = with_start(args_of(std::move(a0), std::move(a1)));
    if (a2 && a3) args.push_back(std::move(*a3));
    else if (a3) args.push_back(std::move(*a3));
    return call("INSTR", std::move(args));
  }
  if (pair.to(kClickHouse)) return call("POSITION", with_start(args_of(std::move(a0), std::move(a1))));
  // The targets whose search function has no start. They differ in how a condition is written: IF,
  // CASE or IIF.
  const bool if_form = pair.to(kTrinoFamily | kDrill);
  const bool case_form = pair.to(kDuckDB | kPgLike | kRedshift);
  const bool iif_form = pair.to(kSQLite);
  if (if_form || case_form || iif_form) {
    // Without a start there is nothing to shift, so the plain search function is enough.
    if (!a2) {
      if (iif_form) return call("INSTR", args_of(std::move(a0), std::move(a1)));
      if (pair.to(kPgLike | kRedshift)) {
        StrPosition p;
        p.this_ = std::move(a0);
        p.substr = std::move(a1);
        return Expression::make<Kind::StrPosition>(std::move(p));
      }
      return call("STRPOS", args_of(std::move(a0), std::move(a1)));
    }
    Expression p;
    if (pair.to(kPgLike | kRedshift)) {
      // PostgreSQL and its relatives get the typed nodes, which write POSITION(x IN SUBSTRING(s
      // FROM n)); the other targets below get plain calls.
      SubstringFunc sub;
      sub.this_ = std::move(a0);
      sub.start = a2->clone();
      sub.from_for_syntax = true;
      StrPosition sp;
      sp.this_ = Expression::make<Kind::Substring>(std::move(sub));
      sp.substr = std::move(a1);
      p = Expression::make<Kind::StrPosition>(std::move(sp));
    } else {
      std::vector<Expression> inner = args_of(call("SUBSTRING", args_of(std::move(a0), a2->clone())), std::move(a1));
      if (a3) inner.push_back(std::move(*a3));
      p = call(iif_form ? "INSTR" : "STRPOS", std::move(inner));
    }
    // The same correction as in str_position_node: 0 stays 0, and a place found is shifted by the
    // start minus 1.
    Expression test = binary<Kind::Eq>(p.clone(), int_lit(0));
    Expression branch = binary<Kind::Sub>(binary<Kind::Add>(std::move(p), std::move(*a2)), int_lit(1));
    if (case_form) return case_node(std::nullopt, when_of(std::move(test), int_lit(0)), std::move(branch));
    Expression out = call(iif_form ? "IIF" : "IF", args_of(std::move(test), int_lit(0), std::move(branch)));
    // IF is a keyword to Drill's parser, so the function name is written in backquotes.
    if (pair.to(kDrill)) out.get<Kind::Function>().name = "`IF`";
    return out;
  }
  std::vector<Expression> args = with_start(args_of(std::move(a0), std::move(a1)));
  if (a3) args.push_back(std::move(*a3));
  return call("STR_POSITION", std::move(args));
}

Built regexp_like_as_matches(Expression node, const Pair&) {
  RegexpFunc* r = node.get_if<Kind::RegexpLike>();
  if (!r) return node;
  // REGEXP_MATCHES is DuckDB's name for the search; the flags follow as a third argument when the
  // query has some.
  std::vector<Expression> args = args_of(std::move(r->this_), std::move(r->pattern));
  if (r->flags) args.push_back(std::move(*r->flags));
  return call("REGEXP_MATCHES", std::move(args));
}

Built regexp_like_widened(Expression node, const Pair&) {
  RegexpFunc* r = node.get_if<Kind::RegexpLike>();
  if (!r) return node;
  if (const CompactText* p = string_text(r->pattern)) r->pattern = Expression::string_literal_owned(".*" + *p + ".*");
  else r->pattern = binary<Kind::Concat>(binary<Kind::Concat>(str_lit(".*"), std::move(r->pattern)), str_lit(".*"));
  return node;
}

Built concat_operator_as_call(Expression node, const Pair&) {
  BinaryOp* c = node.get_if<Kind::Concat>();
  if (!c) return node;
  // The operator accepts values of several types, the function wants text, so both sides are cast.
  // A NULL on either side still gives NULL.
  return call("CONCAT", args_of(cast_node(std::move(c->left), varchar_type()), cast_node(std::move(c->right), varchar_type())));
}


// ---------------------------------------------------------------- regular expressions

bool is_number(const Expression& e, std::string_view text) {
  const CompactText* n = number_text(e);
  return n && *n == text;
}

// SUBSTRING without a length: the rest of the text from pos, counted from 1. This is how a start
// position is given to functions that take none.
Expression substring_from(Expression s, Expression pos) { return call("SUBSTRING", args_of(std::move(s), std::move(pos))); }
Expression nullif_empty(Expression x) { return call("NULLIF", args_of(std::move(x), str_lit(""))); }

// arr[start:end], counted from 1 with both ends included in DuckDB; a missing end means up to the
// last element.
Expression array_slice_node(Expression arr, std::optional<Expression> start, std::optional<Expression> end) {
  ArraySlice a;
  a.this_ = std::move(arr);
  a.start = std::move(start);
  a.end = std::move(end);
  return Expression::make<Kind::ArraySlice>(std::move(a));
}

// REGEXP_EXTRACT answers '' where the source's REGEXP_SUBSTR answers NULL (no match, or a start
// past the end).
Expression first_match(std::vector<Expression> args) { return nullif_empty(call("REGEXP_EXTRACT", std::move(args))); }

// Declared here because regexp_first_match needs it before its definition, which stands further
// down next to the builders that count and list matches.
Expression pattern_with_flags(Expression p, const Expression* flags);

Built regexp_first_match(Expression node, const Pair& pair) {
  // REGEXP_SUBSTR has up to six arguments: text, pattern, start, occurrence, flags and group.
  // Their number decides the rewrite; a start becomes a SUBSTRING, and an occurrence after the
  // first becomes an element of the list of all matches.
  Function* f = fn_of(node);
  if (!f) return node;
  std::vector<Expression>& a = f->args;
  // Without a pattern only the name is changed, and the target reports what is missing.
  if (a.size() < 2) return call("REGEXP_EXTRACT", std::move(a));
  if (a.size() == 2) return first_match(std::move(a));
  Expression s = std::move(a[0]), p = std::move(a[1]);
  switch (a.size()) {
    case 3:
      // A start of 1 is the whole text, so no SUBSTRING is written.
      if (is_number(a[2], "1")) return first_match(args_of(std::move(s), std::move(p)));
      return first_match(args_of(substring_from(std::move(s), std::move(a[2])), std::move(p)));
    case 4: {
      Expression t = is_number(a[2], "1") ? std::move(s) : substring_from(std::move(s), std::move(a[2]));
      if (is_number(a[3], "1")) return first_match(args_of(std::move(t), std::move(p)));
      // The occurrence-th match is read out of the list, which counts from 1 as the source does.
      return call("ARRAY_EXTRACT", args_of(call("REGEXP_EXTRACT_ALL", args_of(std::move(t), std::move(p))), std::move(a[3])));
    }
    default: {
      // Flags, and a group: the group's text of the occurrence-th match from the start position.
      const CompactText* flags = string_text(a[4]);
      // The flags have to be written into the pattern, which needs their text now; a column or an
      // expression is refused with an error instead of being ignored.
      if (!flags) return unexpected(Error::unsupported("REGEXP_SUBSTR with match flags that are no literal text", dialect_name(pair.target)));
      std::optional<Expression> group;
      // Group 0 is the whole match, which is the default, so it is left out. Without a group
      // argument the flag e asks for the first group.
      if (a.size() >= 6 && !is_number(a[5], "0")) group = std::move(a[5]);
      else if (a.size() < 6 && flags->view().find('e') != std::string_view::npos) group = int_lit(1);
      Expression t = is_number(a[2], "1") ? std::move(s) : substring_from(std::move(s), std::move(a[2]));
      // Reads a[4] through a pointer; up to here that argument has not been moved, and flags still
      // points to its text as well.
      Expression pattern = pattern_with_flags(std::move(p), &a[4]);
      std::vector<Expression> args = args_of(std::move(t), std::move(pattern));
      if (group) args.push_back(std::move(*group));
      if (is_number(a[3], "1")) return first_match(std::move(args));
      return call("ARRAY_EXTRACT", args_of(call("REGEXP_EXTRACT_ALL", std::move(args)), std::move(a[3])));
    }
  }
}

Built regexp_group_zero_removed(Expression node, const Pair&) {
  Function* f = fn_of(node);
  if (!f) return node;
  // Only the full form of six arguments ends in a group, and a group of 0 says no more than
  // leaving it out.
  if (f->args.size() == 6 && is_number(f->args[5], "0")) f->args.pop_back();
  return call(f->name, std::move(f->args));
}

Built regexp_all_matches(Expression node, const Pair&) {
  Function* f = fn_of(node);
  if (!f) return node;
  std::vector<Expression>& a = f->args;
  // Same arguments as in regexp_first_match, but the answer is the list of matches, so no NULLIF
  // is needed: no match is an empty list.
  if (a.size() < 3) return call("REGEXP_EXTRACT_ALL", std::move(a));
  Expression s = std::move(a[0]), p = std::move(a[1]);
  switch (a.size()) {
    case 3:
      if (is_number(a[2], "1")) return call("REGEXP_EXTRACT_ALL", args_of(std::move(s), std::move(p)));
      return call("REGEXP_EXTRACT_ALL", args_of(substring_from(std::move(s), std::move(a[2])), std::move(p)));
    case 4: {
      Expression t = is_number(a[2], "1") ? std::move(s) : substring_from(std::move(s), std::move(a[2]));
      Expression all = call("REGEXP_EXTRACT_ALL", args_of(std::move(t), std::move(p)));
      if (is_number(a[3], "1")) return all;
      // An occurrence here means from that match on: with 2 the slice is [2:], which drops the
      // first match.
      return array_slice_node(std::move(all), std::move(a[3]), std::nullopt);
    }
    case 5: return call("REGEXP_EXTRACT_ALL", args_of(std::move(s), std::move(p)));
    default:
      if (is_number(a[5], "0")) return call("REGEXP_EXTRACT_ALL", args_of(std::move(s), std::move(p)));
      return call("REGEXP_EXTRACT_ALL", args_of(std::move(s), std::move(p), std::move(a[5])));
  }
}

// A parameter string such as 'i' as the inline flags of the pattern.
Expression pattern_with_flags(Expression p, const Expression* flags) {
  // A missing argument, one that is no literal and an empty text all leave the pattern as it is.
  const CompactText* f = flags ? string_text(*flags) : nullptr;
  if (!f || f->empty()) return p;
  // The source's flags as the target's: c (case kept) undoes an earlier i, e (a group's text) is
  // the caller's; the others are read alike.
  std::string kept;
  // Read from left to right, so the later of c and i wins: 'ic' ends with nothing kept, 'ci' with
  // i. A letter already kept is not repeated, and 'ime' gives '(?im)'.
  for (char c : f->view()) {
    if (c == 'c') std::erase(kept, 'i');
    else if (c != 'e' && kept.find(c) == std::string::npos) kept += c;
  }
  if (kept.empty()) return p;
  // Joined with || in front of the pattern, which works for a computed pattern as well as for a
  // literal one.
  DPipe d;
  d.this_ = Expression::string_literal_owned("(?" + kept + ")");
  d.expression = std::move(p);
  return Expression::make<Kind::DPipe>(std::move(d));
}

Built regexp_match_count(Expression node, const Pair&) {
  Function* f = fn_of(node);
  if (!f || f->args.size() < 2) return node;
  std::vector<Expression>& a = f->args;
  Expression s = std::move(a[0]);
  // Counting starts at the given position by cutting off the text before it.
  Expression subject = a.size() >= 3 ? substring_from(std::move(s), std::move(a[2])) : std::move(s);
  Expression pattern = pattern_with_flags(std::move(a[1]), a.size() >= 4 ? &a[3] : nullptr);
  // An empty pattern counts as no match in the source, while the list function would find an empty
  // match between the characters; the CASE answers 0 for it.
  Expression empty = binary<Kind::Eq>(pattern.clone(), str_lit(""));
  // The number of matches is the length of the list of all matches. The pattern is moved here,
  // after the test above has taken its clone.
  Expression count = unary_of<Kind::Length>(call("REGEXP_EXTRACT_ALL", args_of(std::move(subject), std::move(pattern))));
  return case_node(std::nullopt, when_of(std::move(empty), int_lit(0)), std::move(count));
}

Built regexp_replace_from_position(Expression node, const Pair&) {
  Function* f = fn_of(node);
  // The rewrite concerns the five-argument form: text, pattern, replacement, start and occurrence.
  // A shorter call passes through.
  if (!f || f->args.size() < 5) return node;
  std::vector<Expression>& a = f->args;
  Expression s = std::move(a[0]), p = std::move(a[1]), r = std::move(a[2]), pos = std::move(a[3]), occ = std::move(a[4]);
  const bool global = is_number(occ, "0");
  // From position 1, occurrence 1 is the plain call and occurrence 0, which means all, is the call
  // with 'g'. No text has to be kept aside.
  if (is_number(pos, "1") && (is_number(occ, "1") || global)) {
    std::vector<Expression> args = args_of(std::move(s), std::move(p), std::move(r));
    if (global) args.push_back(str_lit("g"));
    return call("REGEXP_REPLACE", std::move(args));
  }
  Expression q;
  const CompactText* pt = number_text(pos);
  // A literal start is reduced now, so that 5 gives 4 and not 5 - 1. The smallest 64-bit number is
  // excluded because subtracting from it would overflow; it takes the written subtraction instead.
  if (auto v = pt ? parse_i64(*pt) : std::nullopt; v && *v > std::numeric_limits<std::int64_t>::min())
    q = int_lit(*v - 1);
  else
    q = binary<Kind::Sub>(pos.clone(), int_lit(1));
  Expression prefix = call("SUBSTRING", args_of(s.clone(), std::move(q)));
  // Only the text from the start on is searched; the part before it is put back in front with ||.
  // From 5: SUBSTRING(s, 1, 4) || REGEXP_REPLACE(SUBSTRING(s, 5), p, r).
  std::vector<Expression> rest = args_of(substring_from(std::move(s), std::move(pos)), std::move(p), std::move(r));
  if (global) rest.push_back(str_lit("g"));
  // SUBSTRING(s, 1, q): the prefix before the start position.
  Function& pf = prefix.get<Kind::Function>();
  // The call was built with the text and the length; the 1 goes between them.
  pf.args.insert(pf.args.begin() + 1, int_lit(1));
  DPipe d;
  d.this_ = std::move(prefix);
  d.expression = call("REGEXP_REPLACE", std::move(rest));
  return Expression::make<Kind::DPipe>(std::move(d));
}

Built regexp_full_match(Expression node, const Pair&) {
  // The typed test and the plain call lead to the same function: text, pattern and, when given,
  // flags.
  if (RegexpFunc* r = node.get_if<Kind::RegexpLike>()) {
    std::vector<Expression> args = args_of(std::move(r->this_), std::move(r->pattern));
    if (r->flags) args.push_back(std::move(*r->flags));
    return call("REGEXP_FULL_MATCH", std::move(args));
  }
  Function* f = fn_of(node);
  if (!f || f->args.size() < 2) return node;
  std::vector<Expression> args = args_of(std::move(f->args[0]), std::move(f->args[1]));
  if (f->args.size() >= 3) args.push_back(std::move(f->args[2]));
  return call("REGEXP_FULL_MATCH", std::move(args));
}

Built regexp_substr_all_with_group(Expression node, const Pair&) {
  Function* f = fn_of(node);
  if (!f) return node;
  if (f->args.size() < 2) return call("REGEXP_SUBSTR_ALL", std::move(f->args));
  const CompactText* p = string_text(f->args[1]);
  // A pattern that shows both parentheses in its literal text is taken to have a group. A computed
  // pattern is taken to have none.
  const bool group = p && p->find('(') != std::string::npos && p->find(')') != std::string::npos;
  std::vector<Expression> args = args_of(std::move(f->args[0]), std::move(f->args[1]));
  if (group) {
    // The group is the sixth argument of Snowflake's function, so start, occurrence and flags have
    // to be filled with their defaults, 1, 1 and 'c', before group 1 can be named.
    args.push_back(int_lit(1));
    args.push_back(int_lit(1));
    args.push_back(str_lit("c"));
    args.push_back(int_lit(1));
  }
  return call("REGEXP_SUBSTR_ALL", std::move(args));
}


// ---------------------------------------------------------------- arrays, lists and maps

UnaryFunc* array_operand_of(Expression& node) {
  // The three kinds in which dialects express the length of an array; all have one operand, and
  // array_length_by_target treats them alike.
  if (node.is(Kind::ArrayLength) || node.is(Kind::ArraySize) || node.is(Kind::Cardinality)) return node.get_as<UnaryFunc>();
  return nullptr;
}

// Dialects whose RANGE stops before its end, and the targets whose generated series are rows of a
// table, never an array value.
constexpr DialectSet kRangeStopsBeforeEnd = DialectSet::of(D::DuckDB, D::ClickHouse);
// For these a generated series cannot be measured with an array function, so its length is
// computed from start, end and step.
constexpr DialectSet kSeriesAreRows = DialectSet::of(D::PostgreSQL, D::SQLite, D::MySQL);
// Dialects whose SEQUENCE(a, b) without a step counts down from a start past its end; the
// targets that have no such call count it as well.
constexpr DialectSet kSequenceCountsEitherWay = kTrinoFamily | DialectSet::of(D::Spark, D::Databricks);
// Targets that can run SEQUENCE themselves and therefore measure its array directly.
constexpr DialectSet kHaveSequence = kTrinoFamily | kHiveFamily;

// The element count of a generated series of whole numbers (from start to end by step, 1 unless
// given), as a number: none where the step leads away from the end. Nothing for another series.
std::optional<Expression> series_count(const Expression& a, const Pair& pair) {
  // These point into the given expression, or to the local zero. Nothing is moved: the caller
  // still needs the expression when no count comes out, so the parts are cloned at the end.
  const Expression* start = nullptr;
  const Expression* end = nullptr;
  const Expression* by = nullptr;
  bool exclusive = false;
  const Expression zero = int_lit(0);
  // Accepts whole numbers, columns, and sums or differences of these. Columns are trusted to hold
  // whole numbers; the depth limit keeps a long sum from deepening the recursion, and beyond it
  // the answer is no.
  const auto whole = [](const Expression& e) {
    const auto is_whole = [](const Expression& x, const auto& self, int depth) -> bool {
      if (numeric_literal_sign_value(x) || x.is(Kind::Column)) return true;
      const BinaryOp* op = x.is(Kind::Add) || x.is(Kind::Sub) ? x.get_as<BinaryOp>() : nullptr;
      return op && depth < 8 && self(op->left, self, depth + 1) && self(op->right, self, depth + 1);
    };
    return is_whole(e, is_whole, 0);
  };
  if (const GenerateSeries* g = a.get_if<Kind::GenerateSeries>(); g && g->end && (g->start || g->is_end_exclusive)) {
    // For the typed node the mark alone decides whether the end belongs to the series, and a
    // missing start is 0, which the condition allows only when the mark is set.
    exclusive = g->is_end_exclusive.has_value();
    start = g->start ? &*g->start : &zero;
    end = &*g->end;
    by = g->step ? &*g->step : nullptr;
  } else if (const Function* f = a.get_if<Kind::Function>(); f && (f->args.size() == 2 || f->args.size() == 3)) {
    // A series already written as PostgreSQL's call (from a range that stops before its end), or
    // Snowflake's range itself, or DuckDB's and ClickHouse's RANGE, which stops before its end too.
    exclusive = (pair.from(kSnowflake) && iequals(f->name, "ARRAY_GENERATE_RANGE")) ||
                (pair.from(kRangeStopsBeforeEnd) && iequals(f->name, "RANGE"));
    // The Trino and Spark families' SEQUENCE counts down without a step from a start past its end.
    if (!exclusive && f->args.size() == 2 && pair.from(kSequenceCountsEitherWay) && iequals(f->name, "SEQUENCE")) {
      if (!whole(f->args[0]) || !whole(f->args[1])) return std::nullopt;
      // Either direction gives the same count: from 5 to 1 the span is ABS(1 - 5) = 4, plus 1
      // gives 5.
      Expression span = call("ABS", args_of(binary<Kind::Sub>(f->args[1].clone(), f->args[0].clone())));
      return cast_node(binary<Kind::Add>(std::move(span), int_lit(1)), DataType(DT::BigInt{}));
    }
    // Whichever name is found, the first two arguments are the ends and the third, if there, is
    // the step; exclusive already says how the end is meant.
    if (exclusive || iequals(f->name, "GENERATE_SERIES") || (pair.from(kSequenceCountsEitherWay) && iequals(f->name, "SEQUENCE"))) {
      start = &f->args[0];
      end = &f->args[1];
      by = f->args.size() == 3 ? &f->args[2] : nullptr;
    }
  } else if (f && f->args.size() == 1 && pair.from(kRangeStopsBeforeEnd) && iequals(f->name, "RANGE")) {
    // RANGE(n) runs from 0 to n - 1.
    exclusive = true;
    start = &zero;
    end = &f->args[0];
  }
  // No start was found, so the expression is no series known here.
  if (!start) return std::nullopt;
  // Without a step it is 1. A step that is no literal number gives nothing to compute with, and a
  // step of 0 would divide by zero, so the next line gives up on both.
  const std::optional<std::int64_t> step = by ? numeric_literal_sign_value(*by) : std::optional<std::int64_t>(1);
  if (!whole(*start) || !whole(*end) || !step || *step == 0) return std::nullopt;
  Expression span = paren(binary<Kind::Sub>(end->clone(), start->clone()));
  // The step is a decimal so that the division keeps its fraction: 10 / 3 cut to 3 would make the
  // count of an exclusive series one too small.
  Expression ratio = binary<Kind::Div>(std::move(span), cast_node(int_lit(*step), DataType(DT::Decimal{})));
  // Exclusive, 0 to 10 by 3: CEIL(3.33) = 4 for 0, 3, 6, 9. Inclusive, 1 to 10 by 3: FLOOR(3) + 1
  // = 4 for 1, 4, 7, 10. From 1 to 5 by -1 the inclusive form gives -3, which GREATEST lifts to 0.
  Expression count = exclusive ? call("GREATEST", args_of(call("CEIL", args_of(std::move(ratio))), int_lit(0)))
                               : call("GREATEST", args_of(binary<Kind::Add>(call("FLOOR", args_of(std::move(ratio))), int_lit(1)), int_lit(0)));
  return cast_node(std::move(count), DataType(DT::BigInt{}));
}

Built array_length_by_target(Expression node, const Pair& pair) {
  UnaryFunc* u = array_operand_of(node);
  if (!u) return node;
  // The operand is taken out of the node here; a target without a branch of its own gets it back
  // at the end of the function.
  Expression a = std::move(u->this_);
  // An array built of nothing has no element type some targets can give it: its count is 0.
  if (const ArrayConstructor* built = a.get_if<Kind::ArrayFunc>(); built && built->expressions.empty()) return int_lit(0);
  if (const Function* f = a.get_if<Kind::Function>();
      f && f->args.empty() && (iequals(f->name, "ARRAY") || iequals(f->name, "ARRAY_CONSTRUCT") || iequals(f->name, "LIST_VALUE")))
    return int_lit(0);
  // Where a series is a set of rows, no array, the count of a series of whole numbers is computed
  // from its ends and step.
  if (pair.to(kSeriesAreRows) || (call_named(a, "SEQUENCE") && !pair.to(kHaveSequence)))
    if (std::optional<Expression> count = series_count(a, pair)) return std::move(*count);
  // PostgreSQL's ARRAY_LENGTH(a, 1) is NULL for an empty array; CARDINALITY counts its elements.
  if (pair.to(kPostgreSQL)) return unary_of<Kind::Cardinality>(std::move(a));
  // The other member of the pair keeps ARRAY_LENGTH, with the dimension it requires.
  if (pair.to(kPostgresPair)) return call("ARRAY_LENGTH", args_of(std::move(a), int_lit(1)));
  if (pair.to(kBigQuery | kDuckDB)) return unary_of<Kind::ArrayLength>(std::move(a));
  if (pair.to(kSnowflake)) return unary_of<Kind::ArraySize>(std::move(a));
  if (pair.to(kHiveFamily)) return call("SIZE", args_of(std::move(a)));
  if (pair.to(kTrinoFamily)) return unary_of<Kind::Cardinality>(std::move(a));
  // Puts the operand back so that the node leaves complete.
  u->this_ = std::move(a);
  return node;
}

Built element_at_by_target(Expression node, const Pair& pair) {
  // The typed node and the plain call are read into the same two parts: the array or map, and the
  // index or key.
  Expression a, i;
  if (BinaryFunc* e = node.get_if<Kind::ElementAt>()) {
    a = std::move(e->this_);
    i = std::move(e->expression);
  } else if (Function* f = fn_of(node); f && f->args.size() >= 2) {
    a = std::move(f->args[0]);
    i = std::move(f->args[1]);
  } else {
    return node;
  }
  Subscript s;
  // PostgreSQL has no function for it: (a)[i], with parentheses because the operand may be a call
  // or a constructor. An index past the end gives NULL, as ELEMENT_AT does.
  if (pair.to(kPostgreSQL)) {
    s.this_ = paren(std::move(a));
    s.index = std::move(i);
    return Expression::make<Kind::Subscript>(std::move(s));
  }
  if (pair.to(kBigQuery)) {
    if (ArrayConstructor* c = a.get_if<Kind::ArrayFunc>()) {
      // An array constructor before a subscript is written in brackets, so that the whole reads
      // [1, 2][SAFE_ORDINAL(1)].
      c->bracket_notation = true;
      c->use_list_keyword = false;
    }
    s.this_ = std::move(a);
    // SAFE_ORDINAL counts from 1 and gives NULL past the end; BigQuery's other index functions
    // count from 0 or raise an error.
    s.index = call("SAFE_ORDINAL", args_of(std::move(i)));
    return Expression::make<Kind::Subscript>(std::move(s));
  }
  return call("ELEMENT_AT", args_of(std::move(a), std::move(i)));
}

Built subscript_one_lower(Expression node, const Pair&) {
  Subscript* s = node.get_if<Kind::Subscript>();
  if (!s) return node;
  // From an index that counts from 1 to one that counts from 0, for a literal only: a[1] becomes
  // a[0]. A computed index is left as it is, and the smallest 64-bit number is excluded because
  // one less would overflow.
  const CompactText* n = number_text(s->index);
  const auto v = n ? parse_i64(*n) : std::nullopt;
  if (v && *v > std::numeric_limits<std::int64_t>::min()) s->index = num_lit(std::to_string(*v - 1));
  return node;
}

Built array_constructor_by_target(Expression node, const Pair& pair) {
  std::vector<Expression>* elements = nullptr;
  // Dialects deliver an array either as the literal node or as the constructor node; both hold
  // their elements in a list.
  if (Array* a = node.get_if<Kind::Array>()) elements = &a->expressions;
  else if (ArrayConstructor* c = node.get_if<Kind::ArrayFunc>()) elements = &c->expressions;
  if (!elements) return node;
  if (pair.to(kRedshift)) return call("ARRAY", std::move(*elements));
  // The constructor node is already the form wanted for targets other than Redshift, so only the
  // literal node is converted.
  if (!node.is(Kind::Array)) return node;
  ArrayConstructor c;
  c.expressions = std::move(*elements);
  return Expression::make<Kind::ArrayFunc>(std::move(c));
}

Built array_contains_by_target(Expression node, const Pair& pair) {
  BinaryFunc* c = node.get_if<Kind::ArrayContains>();
  if (!c) return node;
  // The order differs: Trino takes the array first, Snowflake the value first, and Snowflake
  // compares VARIANT values, hence the cast.
  if (pair.to(kTrinoPair)) return call("CONTAINS", args_of(std::move(c->this_), std::move(c->expression)));
  if (pair.to(kSnowflake))
    return call("ARRAY_CONTAINS", args_of(cast_node(std::move(c->expression), custom_type("VARIANT")), std::move(c->this_)));
  return node;
}

Built map_from_arrays_by_target(Expression node, const Pair& pair) {
  BinaryFunc* m = node.get_if<Kind::MapFromArrays>();
  if (!m) return node;
  return call(pair.to(kSnowflake) ? "OBJECT_CONSTRUCT" : "MAP", args_of(std::move(m->this_), std::move(m->expression)));
}

// A lambda of two parameters, (a, b) -> body; lambda1 is its counterpart for one.
Expression lambda2(std::string_view a, std::string_view b, Expression body) {
  LambdaExpr l;
  l.parameters.push_back(make_identifier(a));
  l.parameters.push_back(make_identifier(b));
  l.body = std::move(body);
  return Expression::make<Kind::Lambda>(std::move(l));
}

Built array_sum_by_target(Expression node, const Pair& pair) {
  Function* f = fn_of(node);
  if (!f) return node;
  if (pair.to(kDuckDB)) return call("LIST_SUM", std::move(f->args));
  if (pair.to(kClickHouse)) return call("arraySum", std::move(f->args));
  // The fold needs the array, so it is written only when an argument is there; without one the
  // call keeps its name.
  const bool spark = pair.to(kSparkPair) && !f->args.empty();
  if (spark || (pair.to(kTrino) && f->args.size() == 1)) {
    // AGGREGATE(a, 0, (acc, x) -> acc + x, acc -> acc): start at 0, add each element, return the
    // total unchanged. Trino calls the same function REDUCE.
    Expression step = lambda2("acc", "x", binary<Kind::Add>(ident_node("acc"), ident_node("x")));
    Expression finish = lambda1("acc", ident_node("acc"));
    return call(spark ? "AGGREGATE" : "REDUCE", args_of(std::move(f->args[0]), num_lit("0"), std::move(step), std::move(finish)));
  }
  return call("ARRAY_SUM", std::move(f->args));
}

Built array_remove_by_target(Expression node, const Pair& pair) {
  BinaryFunc* r = node.get_if<Kind::ArrayRemove>();
  if (!r) return node;
  // The condition for keeping an element: _u <> value. The value is moved into it, so each branch
  // builds it once. Because of <>, an element that is NULL is not kept either.
  auto keep = [&]() { return lambda1("_u", binary<Kind::Neq>(ident_node("_u"), std::move(r->expression))); };
  if (pair.to(kDuckDB)) return call("LIST_FILTER", args_of(std::move(r->this_), keep()));
  if (pair.to(kClickHouse)) {
    // ClickHouse takes the function first and the array second.
    Expression l = keep();
    return call("arrayFilter", args_of(std::move(l), std::move(r->this_)));
  }
  return node;
}

Built array_reverse_call(Expression node, const Pair&) {
  UnaryFunc* u = node.get_if<Kind::ArrayReverse>();
  if (!u) return node;
  return call("arrayReverse", args_of(std::move(u->this_)));
}

Built array_size_repeated_count(Expression node, const Pair&) {
  UnaryFunc* u = node.get_if<Kind::ArraySize>();
  if (!u) return node;
  return call("REPEATED_COUNT", args_of(std::move(u->this_)));
}

Built array_position_swapped(Expression node, const Pair&) {
  BinaryFunc* p = node.get_if<Kind::ArrayPosition>();
  // The two operands change places inside the node, for targets that take the element before the
  // array; the kind stays the same.
  if (p) std::swap(p->this_, p->expression);
  return node;
}

Built array_position_from_zero(Expression node, const Pair&) {
  if (!node.is(Kind::ArrayPosition)) return node;
  // From a place counted from 1 to one counted from 0: the whole node becomes the left side of a
  // subtraction.
  return binary<Kind::Sub>(std::move(node), int_lit(1));
}

// DuckDB's LIST_DISTINCT drops NULLs; the source keeps one.
Built array_distinct_keeping_null(Expression node, const Pair&) {
  UnaryFunc* u = node.get_if<Kind::ArrayDistinct>();
  if (!u) return node;
  Expression a = std::move(u->this_);
  // ARRAY_LENGTH counts every element, LIST_COUNT those that are not NULL, so a difference means
  // the array holds a NULL. For [1, NULL, 1] it is 3 against 2.
  Expression has_null = binary<Kind::Neq>(call("ARRAY_LENGTH", args_of(a.clone())), call("LIST_COUNT", args_of(a.clone())));
  Expression non_null = call("LIST_FILTER", args_of(a.clone(), lambda1("_u", not_node(is_null_of(ident_node("_u"))))));
  // The example goes on: the filter leaves [1, 1], LIST_DISTINCT gives [1], and one NULL is
  // appended, so the result is [1, NULL]. An array without NULLs takes the ELSE branch and is not
  // filtered.
  Expression with_null = call("LIST_APPEND", args_of(call("LIST_DISTINCT", args_of(std::move(non_null))), null_node()));
  return case_node(std::nullopt, when_of(std::move(has_null), std::move(with_null)), call("LIST_DISTINCT", args_of(std::move(a))));
}

Built array_distinct_call(Expression node, const Pair&) {
  UnaryFunc* u = node.get_if<Kind::ArrayDistinct>();
  if (!u) return node;
  return call("arrayDistinct", args_of(std::move(u->this_)));
}

// A NULL needle is found exactly when the array holds a NULL element.
Built array_contains_null_needle(Expression node, const Pair&) {
  BinaryFunc* c = node.get_if<Kind::ArrayContains>();
  if (!c) return node;
  // In this node the value looked for is the first operand and the array the second; the call
  // below needs them the other way round.
  Expression t = std::move(c->this_), e = std::move(c->expression);
  Nullif n;
  // NULLIF with FALSE makes the answer three-valued: TRUE when the array holds a NULL, and NULL,
  // not FALSE, when it does not.
  n.this_ = binary<Kind::Neq>(call("ARRAY_LENGTH", args_of(e.clone())), call("LIST_COUNT", args_of(e.clone())));
  n.expression = bool_node(false);
  Expression test = is_null_of(t.clone());
  return case_node(std::nullopt, when_of(std::move(test), Expression::make<Kind::Nullif>(std::move(n))),
                   call("ARRAY_CONTAINS", args_of(std::move(e), std::move(t))));
}


// ---------------------------------------------------------------- other calls

Built unit_word_as_column(Expression node, const Pair&) {
  Function* f = fn_of(node);
  if (!f || f->args.empty()) return node;
  const CompactText* u = string_text(f->args[0]);
  if (!u) return node;
  // A unit in quotes becomes a bare word in lower case: 'DAY' is then written as day. The new node
  // is complete before it replaces the argument whose text it was read from.
  f->args[0] = Expression::column_owned(quorlane::base::ascii_lower(*u));
  return node;
}

Built array_call_as_constructor(Expression node, const Pair& pair) {
  static constexpr DialectSet kBrackets = DialectSet::of(D::BigQuery, D::Snowflake, D::DuckDB, D::ClickHouse, D::StarRocks);
  // The typed constructor is only switched to brackets; the LIST keyword must go at the same time,
  // since it belongs to the other notation.
  if (ArrayConstructor* c = node.get_if<Kind::ArrayFunc>()) {
    if (!c->bracket_notation) {
      c->bracket_notation = true;
      c->use_list_keyword = false;
    }
    return node;
  }
  Function* f = fn_of(node);
  if (!f || !iequals(f->name, "ARRAY")) return node;
  ArrayConstructor c;
  c.expressions = std::move(f->args);
  // From the plain call the notation follows the target: brackets for the dialects listed, the
  // ARRAY keyword for the others.
  c.bracket_notation = pair.to(kBrackets);
  return Expression::make<Kind::ArrayFunc>(std::move(c));
}

Built max_by_min_by(Expression node, const Pair& pair) {
  std::vector<Expression>* args = nullptr;
  std::string_view name;
  if (Function* f = fn_of(node)) {
    args = &f->args;
    name = f->name;
  } else if (AggregateFunction* a = node.get_if<Kind::AggregateFunction>()) {
    args = &a->args;
    name = a->name;
  }
  if (!args || !(iequals(name, "MAX_BY") || iequals(name, "MIN_BY"))) return node;
  // Read before the arguments are moved and the node is replaced, since name is only a view into
  // the node.
  const bool max = iequals(name, "MAX_BY");
  // A third argument, which asks for several results, is cut off for targets whose function takes
  // two. DuckDB gets the whole list.
  auto first_two = [&]() {
    if (args->size() > 2) args->resize(2);
    return std::move(*args);
  };
  if (pair.to(kSparkPair)) return call(max ? "MAX_BY" : "MIN_BY", first_two());
  if (pair.to(kDuckDB)) return call(max ? "ARG_MAX" : "ARG_MIN", std::move(*args));
  if (pair.to(kClickHouse)) return call(max ? "argMax" : "argMin", first_two());
  return node;
}

// The node is not looked at: whatever spelling triggered the action, CURRENT_USER() takes its
// place. The builder after this one does the same but insists on the typed node.
Built current_user_call(Expression, const Pair&) { return call("CURRENT_USER"); }

Built current_user_node_as_call(Expression node, const Pair&) {
  if (!node.is(Kind::CurrentUser)) return node;
  return call("CURRENT_USER");
}

Built any_as_exists(Expression node, const Pair&) {
  QuantifiedExpr* q = node.get_if<Kind::Any>();
  // Without an operator this is ANY over a plain operand, which has no comparison to move into a
  // lambda.
  if (!q || !q->op) return node;
  Expression e = std::move(q->this_);
  // The parameter name is chosen against the names in e, before e is moved: a fixed name could
  // capture a column of the same name. x = ANY(arr) becomes EXISTS(arr, p -> x = p) for a free
  // name p.
  const std::string parameter = free_lambda_parameter(e);
  Expression x = ident_node(parameter);
  Expression test;
  // The left side stays on the left, so the direction of < and > is kept.
  switch (*q->op) {
    case QuantifiedOp::Eq: test = binary<Kind::Eq>(std::move(e), std::move(x)); break;
    case QuantifiedOp::Neq: test = binary<Kind::Neq>(std::move(e), std::move(x)); break;
    case QuantifiedOp::Lt: test = binary<Kind::Lt>(std::move(e), std::move(x)); break;
    case QuantifiedOp::Lte: test = binary<Kind::Lte>(std::move(e), std::move(x)); break;
    case QuantifiedOp::Gt: test = binary<Kind::Gt>(std::move(e), std::move(x)); break;
    case QuantifiedOp::Gte: test = binary<Kind::Gte>(std::move(e), std::move(x)); break;
  }
  return call("EXISTS", args_of(std::move(q->subquery), lambda1(parameter, std::move(test))));
}

Built interval_unit_in_text(Expression node, const Pair&) {
  Interval* i = node.get_if<Kind::Interval>();
  // The rewrite needs a value and a unit; an interval that already has its unit in the text has
  // none and passes.
  if (!i || !i->this_ || !i->unit) return node;
  const CompactText* t = string_text(*i->this_);
  const auto* simple = i->unit->get_if<IntervalUnitSpec::Simple>();
  if (!t || !simple) return node;
  // INTERVAL '5' DAY becomes INTERVAL '5 DAY'. Only a single unit word can be appended, so a range
  // of units or a computed value is left alone.
  std::string text = *t + " " + std::string(variant_keyword(simple->unit));
  i->this_ = Expression::string_literal_owned(std::move(text));
  i->unit.reset();
  return node;
}

Built within_group_percentile_approx(Expression node, const Pair& pair) {
  WithinGroup* w = node.get_if<Kind::WithinGroup>();
  if (!w) return node;
  // PERCENTILE_CONT(0.9) WITHIN GROUP (ORDER BY x) becomes PERCENTILE_APPROX(x, 0.9): the sort key
  // turns into the first argument and the fraction into the second.
  Expression f;
  if (PercentileFunc* p = w->this_.get_if<Kind::PercentileCont>()) {
    f = std::move(p->percentile);
  } else {
    std::vector<Expression>* args = nullptr;
    std::string_view name;
    if (Function* fc = w->this_.get_if<Kind::Function>()) {
      args = &fc->args;
      name = fc->name;
    } else if (AggregateFunction* a = w->this_.get_if<Kind::AggregateFunction>()) {
      args = &a->args;
      name = a->name;
    }
    if (!args || !(iequals(name, "PERCENTILE_CONT") || iequals(name, "PERCENTILE_DISC"))) return node;
    // Without a fraction the median is meant.
    f = args->empty() ? num_lit("0.5") : std::move((*args)[0]);
  }
  Expression v = w->order_by.empty() ? num_lit("1") : std::move(w->order_by.front().this_);
  return call(pair.to(kTrinoFamily) ? "APPROX_PERCENTILE" : "PERCENTILE_APPROX", args_of(std::move(v), std::move(f)));
}

Built scalar_max_min(Expression node, const Pair&) {
  Function* f = fn_of(node);
  if (!f) return node;
  // MAX and MIN over several values of one row are GREATEST and LEAST elsewhere. The builder goes
  // by the name alone and does not count the arguments, so the rule that selects it has to keep
  // the aggregates out.
  if (iequals(f->name, "MAX")) return call("GREATEST", std::move(f->args));
  if (iequals(f->name, "MIN")) return call("LEAST", std::move(f->args));
  return node;
}


// ---------------------------------------------------------------- ASCII tests and structs

Expression hex_literal(Literal l) { return Expression::make<Kind::Literal>(std::move(l)); }

Built is_ascii_by_target(Expression node, const Pair& pair) {
  Function* f = fn_of(node);
  if (!f || f->args.size() != 1) return node;
  Expression x = std::move(f->args[0]);
  static constexpr DialectSet kRegexpNode = DialectSet::of(D::PostgreSQL, D::Redshift, D::Materialize, D::RisingWave);
  static constexpr DialectSet kRegexpCall = DialectSet::of(D::MySQL, D::SingleStore, D::TiDB);
  // Relatives of PostgreSQL have the typed match operator and a character class for ASCII; the
  // pattern allows the empty text. The parentheses keep the operator together inside a larger
  // expression.
  if (pair.to(kRegexpNode)) {
    RegexpFunc r;
    r.this_ = std::move(x);
    r.pattern = str_lit("^[[:ascii:]]*$");
    return paren(Expression::make<Kind::RegexpLike>(std::move(r)));
  }
  if (pair.to(kRegexpCall)) return call("REGEXP_LIKE", args_of(std::move(x), str_lit("^[[:ascii:]]*$")));
  if (pair.to(kSQLite)) {
    // The GLOB pattern *[^<0x01>-<0x7F>]*, written as bytes.
    Expression pattern = cast_node(hex_literal(Literal(Literal::HexString{"2a5b5e012d7f5d2a"})), text_type());
    // The pattern finds a text with some character outside the range, so the answer is its
    // negation.
    return paren(not_node(binary<Kind::Glob>(std::move(x), std::move(pattern))));
  }
  if (pair.to(kTsqlFamily)) {
    ConvertFunc c;
    c.this_ = hex_literal(Literal(Literal::HexNumber{"255b5e002d7f5d25"}));
    c.to = text_type();
    // A binary collation makes the range in the pattern compare by character code; a linguistic
    // one would order the letters its own way.
    CollationExpr col;
    col.this_ = Expression::make<Kind::Convert>(std::move(c));
    col.collation = "Latin1_General_BIN";
    Expression search = call("PATINDEX", args_of(Expression::make<Kind::Collation>(std::move(col)), std::move(x)));
    // PATINDEX answers 0 when the pattern occurs nowhere in the text.
    return paren(binary<Kind::Eq>(std::move(search), int_lit(0)));
  }
  if (pair.to(kOracle)) {
    auto pipe = [](Expression a, Expression b) {
      DPipe d;
      d.this_ = std::move(a);
      d.expression = std::move(b);
      return Expression::make<Kind::DPipe>(std::move(d));
    };
    // The pattern ^[ CHR(1) - CHR(127) ]*$ is put together at run time, because the two ends of
    // the range are control characters that do not belong in the query's text.
    Expression p = pipe(pipe(pipe(pipe(str_lit("^["), call("CHR", args_of(int_lit(1)))), str_lit("-")),
                             call("CHR", args_of(int_lit(127)))),
                        str_lit("]*$"));
    // Oracle treats the empty string as NULL, for which the match is unknown. NVL answers TRUE
    // there.
    return call("NVL", args_of(call("REGEXP_LIKE", args_of(std::move(x), std::move(p))), column_node("TRUE")));
  }
  return call("IS_ASCII", args_of(std::move(x)));
}

// The ROW type of a field value: only literals and booleans give one.
std::optional<DataType> row_field_type(const Expression& v) {
  if (v.is(Kind::Boolean)) return DataType(DT::Boolean{});
  if (is_string_literal(v)) return varchar_type();
  if (const CompactText* n = number_text(v))
    return n->find('.') != std::string::npos ? double_type() : DataType(DT::Int{std::nullopt, true});
  return std::nullopt;
}

Expression row_for_trino(std::vector<std::pair<std::string, Expression>> items) {
  DT::Struct type;
  type.nested = true;
  // One type for the whole row: it is used only if every value gives its field a type. A single
  // column among the values switches it off.
  bool typed = !items.empty();
  std::vector<Expression> values;
  for (auto& [name, value] : items) {
    if (typed) {
      if (auto t = row_field_type(value)) {
        StructField f;
        f.name = name;
        f.data_type = std::move(*t);
        type.fields.push_back(std::move(f));
      } else {
        typed = false;
      }
    }
    // The value is moved only after its type was read, and is added whether or not the row is
    // still typed.
    values.push_back(std::move(value));
  }
  Expression row = call("ROW", std::move(values));
  if (!typed) return row;
  // For a = 1 and b = 'x': CAST(ROW(1, 'x') AS ROW(a INTEGER, b VARCHAR)). ROW itself gives no
  // names, so the cast is what names the fields.
  return cast_node(std::move(row), DataType(std::move(type)));
}

// A STRUCT call of Spark: aliased arguments name their fields.
Built struct_call_from_spark(Expression node, const Pair& pair) {
  Function* f = fn_of(node);
  if (!f) return node;
  // The items carry name and value; an empty name marks an argument without an alias. quoted runs
  // in parallel, entry by entry, so both lists are extended together.
  std::vector<std::pair<std::string, Expression>> items;
  std::vector<bool> quoted;
  for (Expression& a : f->args) {
    if (Alias* al = a.get_if<Kind::Alias>()) {
      std::string name = al->alias.name;
      quoted.push_back(al->alias.quoted);
      items.emplace_back(std::move(name), std::move(al->this_));
    } else {
      quoted.push_back(false);
      items.emplace_back(std::string(), std::move(a));
    }
  }
  if (pair.to(kTrinoFamily)) return row_for_trino(std::move(items));
  if (pair.to(kDuckDB)) {
    MapConstructor m;
    // DuckDB writes a struct as {'a': 1, 'b': 2}, which this tree holds as a map with the
    // curly-brace mark.
    m.curly_brace_syntax = true;
    for (auto& [name, value] : items) {
      m.keys.push_back(str_lit(name));
      m.values.push_back(std::move(value));
    }
    return Expression::make<Kind::MapFunc>(std::move(m));
  }
  // Every other target keeps the call as it came.
  std::vector<Expression> args;
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto& [name, value] = items[i];
    if (name.empty()) {
      args.push_back(std::move(value));
      continue;
    }
    Alias al;
    al.this_ = std::move(value);
    al.alias = make_identifier(name);
    // A quoted field name stays quoted: `first-name` unquoted reads as a subtraction.
    al.alias.quoted = quoted[i];
    args.push_back(Expression::make<Kind::Alias>(std::move(al)));
  }
  // f is still valid: the arguments were moved out of the list, not the call itself, so its name
  // can be read here.
  return call(f->name, std::move(args));
}


// ---------------------------------------------------------------- more aggregates and text

AggFunc* filtered_aggregate(Expression& node) {
  // The aggregates that share the AggFunc payload and are rewritten alike. COUNT has a payload of
  // its own, which the caller handles first.
  switch (node.kind()) {
    case Kind::Sum: case Kind::Avg: case Kind::Min: case Kind::Max: case Kind::CountIf: case Kind::StddevPop:
    case Kind::StddevSamp: case Kind::VarPop: case Kind::VarSamp: case Kind::Median: case Kind::Mode:
    case Kind::Last: case Kind::ApproxDistinct: case Kind::Variance: case Kind::Stddev: case Kind::First:
      return node.get_as<AggFunc>();
    default: return nullptr;
  }
}

// The same idea as filter_into_iff, for aggregates that hold their condition in a field and not in
// a FILTER node around them.
Built aggregate_filter_into_iff(Expression node, const Pair&) {
  if (CountFunc* c = node.get_if<Kind::Count>()) {
    if (!c->filter) return node;
    Expression cond = std::move(*c->filter);
    c->filter.reset();
    // COUNT(*) has no value to choose, so 1 is counted: COUNT(IFF(c, 1, NULL)). The star mark is
    // cleared on the next line, because the count now has an operand.
    c->this_ = iff(std::move(cond), c->this_ && !c->star ? std::move(*c->this_) : int_lit(1));
    c->star = false;
    return node;
  }
  AggFunc* a = filtered_aggregate(node);
  if (!a || !a->filter) return node;
  Expression cond = std::move(*a->filter);
  // The filter is removed before the operand is rebuilt; if it stayed, the condition would be
  // applied by both.
  a->filter.reset();
  a->this_ = iff(std::move(cond), std::move(a->this_));
  return node;
}

Built bitwise_agg_rounded(Expression node, const Pair&) {
  AggFunc* a = nullptr;
  if (node.is(Kind::BitwiseAndAgg) || node.is(Kind::BitwiseOrAgg) || node.is(Kind::BitwiseXorAgg)) a = node.get_as<AggFunc>();
  if (!a) return node;
  // The bitwise aggregates of the target work on integers, so a floating operand is rounded and
  // cast before it goes in.
  a->this_ = round_float_cast_to_type(std::move(a->this_), int_type());
  return node;
}

Built aggregate_as_collect_list(Expression node, const Pair&) {
  if (AggregateFunction* a = node.get_if<Kind::AggregateFunction>()) {
    // The ORDER BY is kept only together with DISTINCT, a NULLS option or a limit. The typed
    // branch below applies the same rule, so both forms of the source give the same text.
    const bool keep_order = a->distinct || a->ignore_nulls.has_value() || a->limit.has_value();
    if (a->args.size() > 1) a->args.resize(1);
    a->name = "COLLECT_LIST";
    if (!keep_order) a->order_by.clear();
    return node;
  }
  AggFunc* g = node.get_if<Kind::ArrayAgg>();
  if (!g) return node;
  AggregateFunction out;
  out.name = "COLLECT_LIST";
  out.args = args_of(g->this_.clone());
  out.distinct = g->distinct;
  out.filter = std::move(g->filter);
  out.ignore_nulls = g->ignore_nulls;
  out.limit = std::move(g->limit);
  if (out.distinct || out.ignore_nulls || out.limit) out.order_by = std::move(g->order_by);
  return Expression::make<Kind::AggregateFunction>(std::move(out));
}

// A collection of a group with no value is an empty array, where ARRAY_AGG's is NULL (under a window
// the rule for windows lifts the COALESCE over the OVER).
Expression empty_when_no_value(Expression collected) {
  // COALESCE(collected, []): the second argument is an array literal without elements.
  VarArgFunc c;
  c.expressions = args_of(std::move(collected), Expression::make<Kind::Array>(Array{}));
  return Expression::make<Kind::Coalesce>(std::move(c));
}

// COLLECT_LIST leaves NULLs out and answers an empty array for a group without values. ARRAY_AGG
// does neither, so a filter is added and the result is wrapped: COALESCE(ARRAY_AGG(x) FILTER
// (WHERE x IS NOT NULL), []).
Built aggregate_as_array_agg_skip_nulls(Expression node, const Pair&) {
  AggregateFunction* a = node.get_if<Kind::AggregateFunction>();
  if (!a) return node;
  AggFunc out;
  if (a->args.empty()) {
    out.this_ = null_node();
  } else {
    out.this_ = a->args[0].clone();
    out.filter = is_not_null(a->args[0].clone());
  }
  for (const Ordered& o : a->order_by) out.order_by.push_back(deep_copy(o));
  out.distinct = a->distinct;
  return empty_when_no_value(Expression::make<Kind::ArrayAgg>(std::move(out)));
}

Built array_unique_agg_by_target(Expression node, const Pair& pair) {
  AggregateFunction* a = node.get_if<Kind::AggregateFunction>();
  if (!a) return node;
  // Two targets have an aggregate for a set of distinct values and need just the name changed.
  if (pair.to(kSnowflake)) {
    a->name = "ARRAY_UNIQUE_AGG";
    return node;
  }
  if (pair.to(kPresto)) {
    a->name = "SET_AGG";
    return node;
  }
  // The set holds no NULL, where the targets' arrays keep one.
  if (pair.to(kDuckDB | kTrino)) {
    AggFunc out;
    if (a->args.empty()) {
      out.this_ = null_node();
    } else {
      // The filter takes its clone before the value is moved into the aggregate; the other order
      // would test an empty expression.
      out.filter = is_not_null(a->args[0].clone());
      out.this_ = std::move(a->args[0]);
    }
    out.distinct = true;
    return empty_when_no_value(Expression::make<Kind::ArrayAgg>(std::move(out)));
  }
  return node;
}

Built lower_around_hex(Expression node, const Pair& pair) {
  UnaryFunc* l = node.get_if<Kind::Lower>();
  if (!l) return node;
  Expression x = std::move(l->this_);
  // BigQuery's TO_HEX already gives lower-case digits, so a LOWER around it can go.
  if (const Function* f = x.get_if<Kind::Function>(); f && f->name == "TO_HEX" && pair.to(kBigQuery)) return x;
  if (UnaryFunc* inner = x.get_if<Kind::Lower>()) {
    if (pair.to(kBigQuery))
      if (Function* y = inner->this_.get_if<Kind::Function>()) return call("TO_HEX", std::move(y->args));
    // LOWER of LOWER changes nothing, so one of the two is dropped.
    return x;
  }
  return unary_of<Kind::Lower>(std::move(x));
}

Built upper_around_lower(Expression node, const Pair& pair) {
  UnaryFunc* u = node.get_if<Kind::Upper>();
  if (!u || !u->this_.is(Kind::Lower)) return node;
  Expression y = std::move(u->this_.get<Kind::Lower>().this_);
  if (!pair.to(kBigQuery)) return y;
  if (Function* f = y.get_if<Kind::Function>()) return unary_of<Kind::Upper>(call("TO_HEX", std::move(f->args)));
  return unary_of<Kind::Upper>(std::move(y));
}

Built escape_string_controls(Expression node, const Pair& pair) {
  Literal* lit = node.get_if<Kind::Literal>();
  auto* e = lit ? lit->get_if<Literal::EscapeString>() : nullptr;
  if (!e) return node;
  // bytes_cast is set for BigQuery alone, which has no literal of the E'...' kind; the others get
  // such a literal back with its control characters written as escapes.
  return escape_string_with_escaped_controls(e->_0, pair.to(kBigQuery));
}


// ---------------------------------------------------------------- statements, ordering, windows

Built set_items_as_variables(Expression node, const Pair&) {
  SetStatement* st = node.get_if<Kind::SetStatement>();
  if (!st) return node;
  for (SetItem& item : st->items) {
    // An item with a kind, such as GLOBAL, says what it is and is left alone.
    if (item.kind) continue;
    // The keyword may have been read as part of the name. Its nine characters, the blank included,
    // are cut off, since the kind set below writes the keyword again.
    if (Identifier* id = item.name.get_if<Kind::Identifier>(); id && id->name.starts_with("VARIABLE "))
      id->name = id->name.substr(9);
    item.kind = "VARIABLE";
  }
  return node;
}

// Where NULLs sort when no NULLS clause is written: largest, last in both directions, or smallest.
bool implied_nulls_first(DialectType d, bool desc) {
  static constexpr DialectSet kNullLargest = DialectSet::of(D::PostgreSQL, D::Snowflake, D::Redshift, D::Oracle);
  static constexpr DialectSet kNullLast = DialectSet::of(D::DuckDB, D::Trino, D::Presto, D::ClickHouse, D::Athena,
                                                         D::Drill, D::Dremio, D::Exasol, D::DataFusion);
  // Largest means last when ascending and first when descending, which is the value of desc
  // itself.
  if (kNullLargest.has(d)) return desc;
  if (kNullLast.has(d)) return false;
  // The dialects that remain treat NULL as the smallest value: first when ascending, last when
  // descending.
  return !desc;
}

Built null_ordering_defaults(Expression node, const Pair& pair) {
  Ordered* o = node.get_if<Kind::Ordered>();
  if (!o) return node;
  const bool from = implied_nulls_first(pair.source, o->desc);
  // A clause is added only where the two defaults differ. An ascending key from PostgreSQL to
  // MySQL would move its NULLs from the end to the front, so NULLS LAST is written; to Oracle
  // nothing is added.
  if (from != implied_nulls_first(pair.target, o->desc)) o->nulls_first = from;
  return node;
}

Built nulls_clause_dropped(Expression node, const Pair&) {
  if (Ordered* o = node.get_if<Kind::Ordered>()) o->nulls_first.reset();
  return node;
}

Built parameter_at_style(Expression node, const Pair&) {
  // Parameters written in another style, for example with a colon, come out as @name.
  if (Parameter* p = node.get_if<Kind::Parameter>()) p->style = PlaceholderStyle::At;
  return node;
}

Over* over_of(Expression& node) {
  // The OVER part of a window function, or null for another node. The four window builders below
  // change it in place.
  WindowFunction* w = node.get_if<Kind::WindowFunction>();
  return w ? &w->over : nullptr;
}

Built window_nulls_clauses_dropped(Expression node, const Pair&) {
  if (Over* o = over_of(node))
    for (Ordered& item : o->order_by) item.nulls_first.reset();
  return node;
}

// Ascending keys sort NULLs last through an explicit leading key.
Built window_nulls_last_key(Expression node, const Pair&) {
  Over* o = over_of(node);
  if (!o) return node;
  std::vector<Ordered> items;
  for (Ordered& item : o->order_by) {
    item.nulls_first.reset();
    // ORDER BY x, y DESC becomes ORDER BY CASE WHEN x IS NULL THEN 1 ELSE 0 END, x, y DESC. A
    // descending key gets none, since a target that sorts NULL as the smallest value puts it last
    // there anyway.
    if (!item.desc) {
      Ordered key;
      key.this_ = case_node(std::nullopt, when_of(is_null_of(item.this_.clone()), num_lit("1")), num_lit("0"));
      // The extra key goes directly before the one it belongs to, not to the front of the whole
      // list, so that earlier keys keep their priority.
      items.push_back(std::move(key));
    }
    items.push_back(std::move(item));
  }
  o->order_by = std::move(items);
  return node;
}

Built window_frame_removed(Expression node, const Pair&) {
  // For targets that refuse a frame on the functions concerned; the partition and the order stay.
  if (Over* o = over_of(node)) o->frame.reset();
  return node;
}

Built window_full_frame(Expression node, const Pair&) {
  Over* o = over_of(node);
  // A frame written in the query wins. Otherwise the frame becomes the whole partition: the usual
  // default ends at the current row, which would give LAST_VALUE the current row's value.
  if (!o || o->frame) return node;
  WindowFrame f;
  f.kind = WindowFrameKind::Rows;
  f.start = WindowFrameBound::UnboundedPreceding{};
  f.end = WindowFrameBound(WindowFrameBound::UnboundedFollowing{});
  o->frame = std::move(f);
  return node;
}

Built straight_join_column(Expression node, const Pair& pair) {
  Column* c = node.get_if<Kind::Column>();
  // The comparison is exact, so only the upper-case word is taken for the column concerned.
  if (!c || c->name.name != "STRAIGHT_JOIN") return node;
  c->name.name = "straight_join";
  // STRAIGHT_JOIN is a reserved word in MySQL, so as a column name it needs quotes there.
  if (pair.to(kMySQL)) c->name.quoted = true;
  return node;
}

Built decode_as_case(Expression node, const Pair&) {
  if (DecodeFunc* d = node.get_if<Kind::Decode>())
    return decode_to_case(std::move(d->this_), std::move(d->search_results), std::move(d->default_));
  if (node.is(Kind::DecodeCase)) {
    std::vector<Expression>& e = node.get<Kind::DecodeCase>().expressions;
    // A value and one more entry make no complete pair of search and result, so there is no CASE
    // to build.
    if (e.size() <= 2) return node;
    std::vector<std::pair<Expression, Expression>> pairs;
    std::size_t i = 1;
    // The list is value, search, result, and so on, with an optional default. With four entries
    // the pair is 1 and 2 and entry 3 is the default; with five the pairs are 1, 2 and 3, 4 and
    // there is none.
    for (; i + 1 < e.size(); i += 2) pairs.emplace_back(std::move(e[i]), std::move(e[i + 1]));
    std::optional<Expression> otherwise;
    if (i < e.size()) otherwise = std::move(e[i]);
    return decode_to_case(std::move(e[0]), std::move(pairs), std::move(otherwise));
  }
  return node;
}


// ARRAY_ANY(a, f): true when some element satisfies f; an empty array answers as the source does.
Built array_any_by_target(Expression node, const Pair& pair) {
  Function* f = fn_of(node);
  if (!f) return node;
  // Without exactly an array and a predicate there is nothing to take apart, and the call goes
  // through under its name.
  if (f->args.size() != 2) return call("ARRAY_ANY", std::move(f->args));
  Expression a = std::move(f->args[0]), pred = std::move(f->args[1]);
  // The Trino family has the function itself. The other targets filter the array by the predicate
  // and let the helper compare lengths: something satisfies it when the filtered array is not
  // empty.
  if (pair.to(kTrinoFamily)) return call("ANY_MATCH", args_of(std::move(a), std::move(pred)));
  if (pair.to(kSparkPair)) {
    // The array is needed several times, in the filter and by the helper, so it is cloned here and
    // handed over by reference afterwards.
    Expression filtered = call("FILTER", args_of(a.clone(), std::move(pred)));
    return empty_or_other_nonempty(a, "SIZE", {}, std::move(filtered));
  }
  if (pair.to(kDuckDB)) {
    Expression filtered = call("LIST_FILTER", args_of(a.clone(), std::move(pred)));
    return empty_or_other_nonempty(a, "ARRAY_LENGTH", {}, std::move(filtered));
  }
  if (pair.to(kClickHouse)) {
    // ClickHouse takes the function before the array.
    Expression filtered = call("arrayFilter", args_of(std::move(pred), a.clone()));
    return empty_or_other_nonempty(a, "LENGTH", {}, std::move(filtered));
  }
  if (pair.to(DialectSet::of(D::Teradata))) {
    Expression filtered = call("FILTER", args_of(a.clone(), std::move(pred)));
    return empty_or_other_nonempty(a, "CARDINALITY", {}, std::move(filtered));
  }
  if (pair.to(kPostgreSQL | kBigQuery)) {
    // The elements that satisfy the predicate, as a query over the unnested array.
    std::string v = "x";
    Expression p;
    // The parameter of the lambda becomes the name of the unnested column, so the body can be used
    // as the WHERE condition without being rewritten. A predicate that is no lambda is used as it
    // is, with the column named x.
    if (LambdaExpr* l = pred.get_if<Kind::Lambda>(); l && !l->parameters.empty()) {
      v = l->parameters[0].name;
      p = std::move(l->body);
    } else {
      p = std::move(pred);
    }
    UnnestFunc u;
    u.this_ = a.clone();
    Alias source;
    source.this_ = Expression::make<Kind::Unnest>(std::move(u));
    // PostgreSQL names table and column separately, as in UNNEST(a) AS _t0(x). In BigQuery the
    // alias of an UNNEST is itself the name of the element.
    if (pair.to(kPostgreSQL)) {
      source.alias = make_identifier("_t0");
      source.column_aliases.push_back(make_identifier(v));
    } else {
      source.alias = make_identifier(v);
    }
    Select q;
    q.expressions.push_back(column_node(v));
    q.from = From{args_of(Expression::make<Kind::Alias>(std::move(source)))};
    q.where_clause = Where{std::move(p)};
    // ARRAY(SELECT x FROM UNNEST(a) ... WHERE condition): the rows that satisfy the predicate are
    // gathered into an array again, so that its length can be taken.
    Expression filtered = call("ARRAY", args_of(Expression::make<Kind::Select>(std::move(q))));
    std::vector<Expression> extra;
    // PostgreSQL's ARRAY_LENGTH wants the dimension as a second argument; BigQuery's takes the
    // array alone.
    if (pair.to(kPostgreSQL)) extra.push_back(int_lit(1));
    return empty_or_other_nonempty(a, "ARRAY_LENGTH", std::move(extra), std::move(filtered));
  }
  return call("ARRAY_ANY", args_of(std::move(a), std::move(pred)));
}

// A struct or curly-brace map written as named items: BigQuery's STRUCT, or a typed ROW.
Built struct_items_by_target(Expression node, const Pair& pair) {
  std::vector<std::pair<std::string, Expression>> items;
  // Two node kinds describe a struct: the typed STRUCT, and DuckDB's {'a': 1}. Both are read into
  // a list of name and value, with an empty name for an item that has none.
  if (Struct* st = node.get_if<Kind::Struct>()) {
    for (auto& [name, value] : st->fields) {
      std::string n = name.value_or("");
      if (n.empty())
        if (NamedArgument* na = value.get_if<Kind::NamedArgument>()) {
          n = na->name.name;
          Expression v = std::move(na->value);
          items.emplace_back(std::move(n), std::move(v));
          continue;
        }
      items.emplace_back(std::move(n), std::move(value));
    }
  } else if (MapConstructor* m = node.get_if<Kind::MapFunc>(); m && m->curly_brace_syntax) {
    // Keys and values are separate lists, so the loop stops at the end of the shorter one.
    for (std::size_t i = 0; i < m->keys.size() && i < m->values.size(); ++i) {
      std::string n;
      if (const CompactText* t = string_text(m->keys[i])) n = *t;
      else if (const Identifier* id = m->keys[i].get_if<Kind::Identifier>()) n = id->name;
      items.emplace_back(std::move(n), std::move(m->values[i]));
    }
  } else {
    return node;
  }
  if (!pair.to(kBigQuery | kTrinoPair)) return node;
  // The Trino pair gets a ROW, cast to a type that names the fields when all their types are
  // known. BigQuery gets STRUCT(value AS name, ...), below.
  if (pair.to(kTrinoPair)) return row_for_trino(std::move(items));
  std::vector<Expression> args;
  for (auto& [name, value] : items) {
    if (name.empty()) {
      args.push_back(std::move(value));
      continue;
    }
    Alias al;
    al.this_ = std::move(value);
    al.alias = make_identifier(name);
    args.push_back(Expression::make<Kind::Alias>(std::move(al)));
  }
  return call("STRUCT", std::move(args));
}


Expression lengths_sum(Expression list) {
  // The lengths of all texts in a list, added up. The sum of an empty list is NULL, which would
  // make the whole position NULL, so it is turned into 0.
  Expression lengths = call("LIST_TRANSFORM", args_of(std::move(list), lambda1("x", call("LENGTH", args_of(ident_node("x"))))));
  return call("COALESCE", args_of(call("LIST_SUM", args_of(std::move(lengths))), int_lit(0)));
}

// REGEXP_INSTR as arithmetic over the pieces of the subject split at its matches: the start of
// match occ is one past the lengths of the pieces and matches before it.
Built regexp_match_position(Expression node, const Pair& pair) {
  // For the second 'c' in 'abcabc': the split gives 'ab', 'ab' and '', whose first two have 4
  // characters, and the one match before has 1, so the start is 1 + 4 + 1 = 6. The result is a
  // CASE that deals with the special inputs first.
  Function* f = fn_of(node);
  if (!f || f->args.size() < 2) return node;
  std::vector<Expression>& a = f->args;
  // An argument that may be missing. It is moved out, so each position is asked for once.
  auto opt = [&](std::size_t i) -> std::optional<Expression> {
    if (i < a.size()) return std::move(a[i]);
    return std::nullopt;
  };
  // The end of a match, and a group's place in it, are not read out of the pieces.
  if (a.size() >= 5 && !is_number(a[4], "0"))
    return unexpected(Error::unsupported("REGEXP_INSTR with a return option", dialect_name(pair.target)));
  // What cannot be computed from the pieces is refused with an error that names it; the value 0
  // asks for nothing special and is allowed.
  if (a.size() >= 7 && !is_number(a[6], "0")) return unexpected(Error::unsupported("REGEXP_INSTR with a group", dialect_name(pair.target)));
  Expression s = std::move(a[0]), p = std::move(a[1]);
  std::optional<Expression> pos = opt(2), occ = opt(3), o = opt(4), fl = opt(5);
  const bool pos_one = !pos || is_number(*pos, "1");
  Expression occ1 = occ ? occ->clone() : int_lit(1);
  // The source answers NULL when one of its arguments is NULL. The arithmetic below has a COALESCE
  // in it and would hide that, so each argument given is tested beforehand.
  Expression nulls = is_null_of(s.clone());
  nulls = binary<Kind::Or>(std::move(nulls), is_null_of(p.clone()));
  for (const std::optional<Expression>* e : {&pos, &occ, &o, &fl})
    if (*e) nulls = binary<Kind::Or>(std::move(nulls), is_null_of((*e)->clone()));
  Expression t = pos_one ? s.clone() : substring_from(s.clone(), pos->clone());
  // From here on the pattern includes its flags, so the split, the list of matches and the count
  // all use the same one.
  Expression P = pattern_with_flags(std::move(p), fl ? &*fl : nullptr);
  // The pieces from 1 to occ: the text before each match, up to the one looked for.
  Expression s1 = lengths_sum(array_slice_node(call("STRING_SPLIT_REGEX", args_of(t.clone(), P.clone())), int_lit(1), occ1.clone()));
  // The matches from 1 to occ - 1. For the first occurrence the slice is [1:0], which is empty and
  // adds 0.
  Expression s2 = lengths_sum(array_slice_node(call("REGEXP_EXTRACT_ALL", args_of(t.clone(), P.clone())), int_lit(1),
                                               binary<Kind::Sub>(occ1.clone(), int_lit(1))));
  // With a start of 4 the text searched begins three characters later, so 3 is added to a place
  // found in it.
  Expression offset = pos_one ? int_lit(0) : binary<Kind::Sub>(pos->clone(), int_lit(1));
  std::vector<std::pair<Expression, Expression>> whens;
  // The order of the branches matters: the NULL test stands first, because comparisons with NULL
  // are not true and would let such input fall through to the ELSE.
  whens.emplace_back(std::move(nulls), null_node());
  // An empty pattern has no place in the text and answers 0.
  whens.emplace_back(binary<Kind::Eq>(P.clone(), str_lit("")), int_lit(0));
  Expression found = unary_of<Kind::Length>(call("REGEXP_EXTRACT_ALL", args_of(std::move(t), std::move(P))));
  // With fewer matches than the occurrence asked for there is no start, and the answer is 0.
  whens.emplace_back(binary<Kind::Lt>(std::move(found), std::move(occ1)), int_lit(0));
  Expression start = binary<Kind::Add>(binary<Kind::Add>(binary<Kind::Add>(int_lit(1), std::move(s1)), std::move(s2)), std::move(offset));
  return case_node(std::nullopt, std::move(whens), std::move(start));
}

// The set difference of two lists for DuckDB: distinct elements of a not null-safely equal to any
// element of b; NULL when either list is NULL.
Built array_except_by_target(Expression node, const Pair& pair) {
  // The Trino family has the function with the same meaning. For DuckDB the source decides:
  // Snowflake counts repeated elements, the others treat both sides as sets.
  BinaryFunc* x = node.get_if<Kind::ArrayExcept>();
  if (!x) return node;
  Expression a = std::move(x->this_), b = std::move(x->expression);
  if (pair.to(kTrinoFamily)) return call("ARRAY_EXCEPT", args_of(std::move(a), std::move(b)));
  if (pair.to(kDuckDB) && !pair.from(kSnowflake)) {
    Expression either_null = binary<Kind::Or>(is_null_of(a.clone()), is_null_of(b.clone()));
    // e runs over b and x over a. The comparison is null-safe, so a NULL in a is removed by a NULL
    // in b; with = it would match nothing.
    Expression same = binary<Kind::NullSafeEq>(ident_node("e"), ident_node("x"));
    Expression matches = call("LENGTH", args_of(call("LIST_FILTER", args_of(std::move(b), lambda1("e", std::move(same))))));
    Expression keep = lambda1("x", binary<Kind::Eq>(std::move(matches), int_lit(0)));
    // LIST_DISTINCT works on a before the filter: [1, 1, 2] without [2] gives [1].
    Expression diff = call("LIST_FILTER", args_of(call("LIST_DISTINCT", args_of(std::move(a))), std::move(keep)));
    return case_node(std::nullopt, when_of(std::move(either_null), null_node()), std::move(diff));
  }
  if (pair.to(kDuckDB)) {
    // Snowflake removes occurrence by occurrence: an element stays as often as it occurs in a
    // more often than in b, in the order of a.
    Expression either_null = binary<Kind::Or>(is_null_of(a.clone()), is_null_of(b.clone()));
    // Each element is paired with its place, counted from 1: for [1, 1, 2] the pairs are (1, 1),
    // (1, 2), (2, 3). The place tells how far to count.
    Expression series = call("GENERATE_SERIES", args_of(int_lit(1), call("LENGTH", args_of(a.clone()))));
    Expression zipped = call("LIST_ZIP", args_of(a.clone(), std::move(series)));
    // Reads one half of a pair: 1 is the element, 2 its place.
    auto part = [](std::int64_t i) {
      Subscript sub;
      sub.this_ = column_node("pair");
      sub.index = int_lit(i);
      return Expression::make<Kind::Subscript>(std::move(sub));
    };
    // How often the current element occurs in the given list, with NULL equal to NULL.
    auto count_in = [&](Expression list) {
      Expression same = binary<Kind::NullSafeEq>(column_node("e"), part(1));
      return call("LENGTH", args_of(call("LIST_FILTER", args_of(std::move(list), lambda1("e", std::move(same))))));
    };
    // Occurrences in a up to and including this place, against occurrences in b. For [1, 1, 2]
    // without [1]: the first 1 has 1 > 1, the second 2 > 1, and 2 has 1 > 0, so [1, 2] is left.
    Expression seen = count_in(array_slice_node(a.clone(), int_lit(1), part(2)));
    Expression other = count_in(std::move(b));
    Expression keep = call("LIST_FILTER", args_of(std::move(zipped), lambda1("pair", paren(binary<Kind::Gt>(std::move(seen), std::move(other))))));
    // The pairs are reduced to their elements again; the filter kept them in the order of a.
    Expression kept = call("LIST_TRANSFORM", args_of(std::move(keep), lambda1("pair", part(1))));
    return case_node(std::nullopt, when_of(std::move(either_null), null_node()), std::move(kept));
  }
  BinaryFunc out;
  out.this_ = std::move(a);
  out.expression = std::move(b);
  return Expression::make<Kind::ArrayExcept>(std::move(out));
}


// ARRAY(SELECT AS STRUCT ...): one aggregated object per row of the query.
Built array_of_struct_query(Expression node, const Pair& pair) {
  Function* f = fn_of(node);
  // Only a call with a single SELECT as its argument is a query; with q null the next line treats
  // the call as an ordinary array.
  Select* q = f && f->args.size() == 1 ? f->args[0].get_if<Kind::Select>() : nullptr;
  if (!q || !q->kind || *q->kind != "STRUCT") return array_call_as_constructor(std::move(node), pair);
  // OBJECT_CONSTRUCT takes key and value in turn. A column serves as its own key, an alias gives
  // the key and its expression the value.
  std::vector<Expression> pairs;
  for (const Expression& item : q->expressions) {
    if (const Column* c = item.get_if<Kind::Column>()) {
      pairs.push_back(str_lit(c->name.name));
      pairs.push_back(item.clone());
    } else if (const Alias* a = item.get_if<Kind::Alias>()) {
      pairs.push_back(str_lit(a->alias.name));
      pairs.push_back(a->this_.clone());
    } else {
      pairs.push_back(item.clone());
    }
  }
  // A new query with one output: ARRAY_AGG over the objects, which gathers the rows into one
  // array. Source, joins and conditions are copied, because q points into the node that is being
  // replaced.
  Select out;
  out.expressions.push_back(call("ARRAY_AGG", args_of(call("OBJECT_CONSTRUCT", std::move(pairs)))));
  out.from = deep_copy(q->from);
  out.joins = deep_copy(q->joins);
  out.where_clause = deep_copy(q->where_clause);
  out.group_by = deep_copy(q->group_by);
  out.having = deep_copy(q->having);
  // In parentheses the query is a scalar subquery and can stand wherever the array stood.
  Subquery sub;
  sub.this_ = Expression::make<Kind::Select>(std::move(out));
  return Expression::make<Kind::Subquery>(std::move(sub));
}


// A PostgreSQL series as the target's sequence, unnested where the source produced rows.
Built date_series_by_target(Expression node, const Pair& pair) {
  Function* f = fn_of(node);
  // Only the call with this name and at least both ends is rewritten.
  if (!f || !iequals(f->name, "GENERATE_SERIES") || f->args.size() < 2) return node;
  std::vector<Expression> args;
  // A series from or to the current moment needs ends of a type the target's function accepts, and
  // a step given as text has to become an interval.
  args.push_back(cast_current_timestamp(pair.target, std::move(f->args[0])));
  args.push_back(cast_current_timestamp(pair.target, std::move(f->args[1])));
  if (f->args.size() >= 3) args.push_back(interval_text_to_interval(std::move(f->args[2]), pair.target));
  if (pair.to(kPostgresPair)) return call("GENERATE_SERIES", std::move(args));
  // In the source each element is a row. The targets' functions give one array, so UNNEST, or
  // EXPLODE for the Hive family, turns it into rows again.
  if (pair.to(kBigQuery)) return call("UNNEST", args_of(call("GENERATE_ARRAY", std::move(args))));
  if (pair.to(kDuckDB)) return call("UNNEST", args_of(call("GENERATE_SERIES", std::move(args))));
  if (pair.to(kHiveFamily)) return call("EXPLODE", args_of(call("SEQUENCE", std::move(args))));
  if (pair.to(kTrinoFamily)) return call("UNNEST", args_of(call("SEQUENCE", std::move(args))));
  // A target with no series of its own keeps the call, which its rules rebuild or refuse by this name.
  return call("GENERATE_SERIES", std::move(args));
}


// DATE_TRUNC(unit, CAST(x AS T)) for DuckDB: a TIME is truncated on the date 1970-01-01, and the
// result keeps the cast's type.
Built time_truncation_on_date(Expression node, const Pair&) {
  Function* f = fn_of(node);
  if (!f || f->args.size() != 2 || !f->args[1].is(Kind::Cast)) return node;
  // The type is copied before the argument is moved, since it is needed twice: to recognise a TIME
  // and for the cast around the result.
  DataType type = deep_copy(f->args[1].get<Kind::Cast>().to);
  Expression value = std::move(f->args[1]);
  // DATE_TRUNC in DuckDB takes no bare TIME. With the date added it is a timestamp, and the outer
  // cast takes the time out again, so the choice of day does not show.
  if (type.is<DT::Time>()) value = binary<Kind::Add>(epoch_date(), std::move(value));
  return cast_node(call("DATE_TRUNC", args_of(std::move(f->args[0]), std::move(value))), std::move(type));
}

// ---------------------------------------------------------------- the table

constexpr std::array<Builder, kActionCount> make_table() {
  // Every slot starts as null, which means an action without a builder. An action added to the
  // enumeration but not entered below therefore does not crash: run_action declines it.
  std::array<Builder, kActionCount> t{};
  // The enumerator's number is the slot, so the order of the entries below has no meaning. If an
  // action were entered twice, the later entry would win.
  auto set = [&t](Action a, Builder b) { t[static_cast<std::size_t>(a)] = b; };
  set(Action::NullGuardedCall, &null_guarded_call);
  set(Action::SeriesFromExclusiveRange, &series_from_exclusive_range);
  set(Action::DivideFalseBranchAsDouble, &divide_false_branch_as_double);
  set(Action::ArrayAggAsCollectList, &array_agg_as_collect_list);
  set(Action::ArrayAggWithinGroup, &array_agg_within_group);
  set(Action::ArrayAggSkipNulls, &array_agg_skip_nulls);
  set(Action::CastToDatetime, &cast_to_datetime);
  set(Action::FirstArgumentAsDate, &first_argument_as_date);
  set(Action::ConvertTimezoneNode, &convert_timezone_node);
  set(Action::RegexpReplaceGlobal, &regexp_replace_global);
  set(Action::SafeDivideByTarget, &safe_divide_by_target);
  set(Action::BigqueryTypeNames, &bigquery_type_names);
  set(Action::LastDayByTarget, &last_day_by_target);
  set(Action::AnyValueHavingMax, &any_value_having_max);
  set(Action::ApproxQuantileList, &approx_quantile_list);
  set(Action::EpochMsByTarget, &epoch_ms_by_target);
  set(Action::TsqlTypeNames, &tsql_type_names);
  set(Action::DivisionNullIfZero, &division_null_if_zero);
  set(Action::NvlSpellingCleared, &nvl_spelling_cleared);
  set(Action::CastAsTryCast, &cast_as_try_cast);
  set(Action::XorExpansion, &xor_expansion);
  set(Action::CastToTimestamp, &cast_to_timestamp);
  set(Action::CastJsonAsParse, &cast_json_as_parse);
  set(Action::CastToVariant, &cast_to_variant);
  set(Action::TryCastJsonAsTryParse, &try_cast_json_as_try_parse);
  set(Action::JsonParseCall, &json_parse_call);
  set(Action::IsJsonNode, &is_json_node);
  set(Action::AtTimeZoneByTarget, &at_time_zone_by_target);
  set(Action::DayOfWeekByTarget, &day_of_week_by_target);
  set(Action::ArrayAggAsGroupConcat, &array_agg_as_group_concat);
  set(Action::CastAsToJson, &cast_as_to_json);
  set(Action::CastJsonAsFromJson, &cast_json_as_from_json);
  set(Action::ArrayAggAddNotNullFilter, &array_agg_add_not_null_filter);
  set(Action::ArrayAggNullsFirst, &array_agg_nulls_first);
  set(Action::QuantileContCall, &quantile_cont_call);
  set(Action::CountTupleNullGuard, &count_tuple_null_guard);
  set(Action::VarianceAsVarSamp, &variance_as_var_samp);
  set(Action::StddevAsStddevSamp, &stddev_as_stddev_samp);
  set(Action::ApproxQuantileAsApproxPercentile, &approx_quantile_as_approx_percentile);
  set(Action::BitwiseAggCall, &bitwise_agg_call);
  set(Action::CastTimestampAsNtz, &cast_timestamp_as_ntz);
  set(Action::AnyValueIgnoreNulls, &any_value_ignore_nulls);
  set(Action::CastFloatName, &cast_float_name);
  set(Action::FilterIntoIff, &filter_into_iff);
  set(Action::CastDecimalDefaultScale, &cast_decimal_default_scale);
  set(Action::ApproxCountDistinctAsApproxDistinct, &approx_count_distinct_as_approx_distinct);
  set(Action::PercentileByTarget, &percentile_by_target);
  set(Action::NanAsNull, &nan_as_null);
  set(Action::DateTruncUnitSecond, &date_trunc_unit_second);
  set(Action::FirstAsAnyValue, &first_as_any_value);
  set(Action::MonthsBetweenByTarget, &months_between_by_target);
  set(Action::DatePartOperandCast, &date_part_operand_cast);
  set(Action::AddMonthsByTarget, &add_months_by_target);
  set(Action::IntegerDivisionCall, &integer_division_call);
  set(Action::TimeBucketCall, &time_bucket_call);
  set(Action::CastToText, &cast_to_text);
  set(Action::CastToStringType, &cast_to_string_type);
  set(Action::ApproxCountDistinctCall, &Rename<1>::build);
  set(Action::AnyValueCall, &Rename<0>::build);
  set(Action::OracleCharacterTypes, &oracle_character_types);
  set(Action::Nvl2ByTarget, &nvl2_by_target);
  set(Action::CoalesceSpelling, &coalesce_spelling);
  set(Action::RepeatedCountCall, &Rename<2>::build);
  set(Action::CastAsTimestampCall, &cast_as_timestamp_call);
  set(Action::TsOrDsToDateNode, &ts_or_ds_to_date_node);
  set(Action::DateTextOfTimestamp, &date_text_of_timestamp);
  set(Action::DateStrToDate, &date_str_to_date);
  set(Action::TimeStrToDate, &time_str_to_date);
  set(Action::TimeStrToTime, &time_str_to_time);
  set(Action::DateToDateStr, &date_to_date_str);
  set(Action::DateToDateKey, &date_to_date_key);
  set(Action::DateKeyToDate, &date_key_to_date);
  set(Action::TsOrDiToDateKey, &ts_or_di_to_date_key);
  set(Action::UnixToStrByTarget, &unix_to_str_by_target);
  set(Action::UnixToTimeNode, &unix_to_time_node);
  set(Action::UnixToTimeStr, &unix_to_time_str);
  set(Action::TimeToUnixNode, &time_to_unix_node);
  set(Action::TimeToStrNode, &time_to_str_node);
  set(Action::StrToUnixNode, &str_to_unix_node);
  set(Action::DateTruncUnitFirst, &date_trunc_unit_first);
  set(Action::TimestampTruncByTarget, &timestamp_trunc_by_target);
  set(Action::StrToDateByTarget, &str_to_date_by_target);
  set(Action::TsOrDsAdd, &ts_or_ds_add);
  set(Action::DateFromUnixDate, &date_from_unix_date);
  set(Action::TimeStrToUnix, &time_str_to_unix);
  set(Action::TimeToTimeStr, &time_to_time_str);
  set(Action::DayDifference, &day_difference);
  set(Action::WeekOfYearIso, &week_of_year_iso);
  set(Action::JsonExtractPathByTarget, &json_extract_for_postgres_or_hive);
  set(Action::JsonExtractScalarAsGetJsonObject, &json_extract_scalar_as_get_json_object);
  set(Action::JsonQueryOrValueByTarget, &json_query_or_value_by_target);
  set(Action::ToJsonByTarget, &to_json_by_target);
  set(Action::JsonGroupObjectCall, &json_group_object_call);
  set(Action::JsonExistsOfKey, &json_exists_of_key);
  set(Action::JsonKeysByTarget, &json_keys_by_target);
  set(Action::ParseJsonUnwrapped, &parse_json_unwrapped);
  set(Action::StringAggByTarget, &string_agg_by_target);
  set(Action::GroupConcatByTarget, &group_concat_by_target);
  set(Action::StrPositionNode, &str_position_node);
  set(Action::JsonExtractArrow, &json_extract_arrow);
  set(Action::JsonExtractPathForMysqlOrBigquery, &json_extract_path_for_mysql_or_bigquery);
  set(Action::JsonExtractForTsql, &json_extract_for_tsql);
  set(Action::JsonExtractForClickhouse, &json_extract_for_clickhouse);
  set(Action::JsonExtractScalarByTarget, &json_extract_scalar_by_target);
  set(Action::JsonExtractGetPath, &json_extract_get_path);
  set(Action::RegexpFirstMatch, &regexp_first_match);
  set(Action::ArrayLengthByTarget, &array_length_by_target);
  set(Action::UnitWordAsColumn, &unit_word_as_column);
  set(Action::IsAscii, &is_ascii_by_target);
  set(Action::TimeTruncationOnDate, &time_truncation_on_date);
  set(Action::DateSeriesByTarget, &date_series_by_target);
  set(Action::ArrayOfStructQuery, &array_of_struct_query);
  set(Action::RegexpMatchPosition, &regexp_match_position);
  set(Action::ArrayExceptByTarget, &array_except_by_target);
  set(Action::ArrayAnyByTarget, &array_any_by_target);
  set(Action::StructItemsByTarget, &struct_items_by_target);
  set(Action::SetItemsAsVariables, &set_items_as_variables);
  set(Action::NullOrderingDefaults, &null_ordering_defaults);
  set(Action::NullsClauseDropped, &nulls_clause_dropped);
  set(Action::ParameterAtStyle, &parameter_at_style);
  set(Action::WindowNullsClausesDropped, &window_nulls_clauses_dropped);
  set(Action::WindowNullsLastKey, &window_nulls_last_key);
  set(Action::WindowFrameRemoved, &window_frame_removed);
  set(Action::WindowFullFrame, &window_full_frame);
  set(Action::StraightJoinColumn, &straight_join_column);
  set(Action::DecodeAsCase, &decode_as_case);
  set(Action::AggregateFilterIntoIff, &aggregate_filter_into_iff);
  set(Action::BitwiseAggRounded, &bitwise_agg_rounded);
  set(Action::ArrayAggAsCollectListAggregate, &aggregate_as_collect_list);
  set(Action::AggregateAsArrayAggSkipNulls, &aggregate_as_array_agg_skip_nulls);
  set(Action::ArrayUniqueAggByTarget, &array_unique_agg_by_target);
  set(Action::LowerAroundHex, &lower_around_hex);
  set(Action::UpperAroundLower, &upper_around_lower);
  set(Action::EscapeStringControls, &escape_string_controls);
  set(Action::StructFromSpark, &struct_call_from_spark);
  set(Action::ArrayCallAsConstructor, &array_call_as_constructor);
  set(Action::MaxByMinBy, &max_by_min_by);
  set(Action::CurrentUserCall, &current_user_call);
  set(Action::AnyAsExists, &any_as_exists);
  set(Action::IntervalUnitInText, &interval_unit_in_text);
  set(Action::CurrentUserNodeAsCall, &current_user_node_as_call);
  set(Action::WithinGroupPercentileApprox, &within_group_percentile_approx);
  set(Action::ScalarMaxMin, &scalar_max_min);
  set(Action::ElementAtByTarget, &element_at_by_target);
  set(Action::SubscriptOneLower, &subscript_one_lower);
  set(Action::ArrayConstructorByTarget, &array_constructor_by_target);
  set(Action::ArrayContainsByTarget, &array_contains_by_target);
  set(Action::MapFromArraysByTarget, &map_from_arrays_by_target);
  set(Action::ArraySum, &array_sum_by_target);
  set(Action::ArrayRemoveByTarget, &array_remove_by_target);
  set(Action::ArrayReverseCall, &array_reverse_call);
  set(Action::ArraySizeRepeatedCount, &array_size_repeated_count);
  set(Action::ArrayPositionSwapped, &array_position_swapped);
  set(Action::ArrayDistinctKeepingNull, &array_distinct_keeping_null);
  set(Action::ArrayDistinctCall, &array_distinct_call);
  set(Action::ArrayContainsNullNeedle, &array_contains_null_needle);
  set(Action::ArrayPositionFromZero, &array_position_from_zero);
  set(Action::RegexpGroupZeroRemoved, &regexp_group_zero_removed);
  set(Action::RegexpAllMatches, &regexp_all_matches);
  set(Action::RegexpMatchCount, &regexp_match_count);
  set(Action::RegexpReplaceFromPosition, &regexp_replace_from_position);
  set(Action::RegexpFullMatch, &regexp_full_match);
  set(Action::RegexpSubstrAllWithGroup, &regexp_substr_all_with_group);
  set(Action::StrPositionByTarget, &str_position_by_target);
  set(Action::RegexpLikeAsMatches, &regexp_like_as_matches);
  set(Action::RegexpLikeWidened, &regexp_like_widened);
  set(Action::ConcatWithCoalescedArguments, &concat_with_coalesced_arguments);
  set(Action::ConcatOperatorAsCall, &concat_operator_as_call);
  return t;
}

// Built at compile time, so the table is ready before any other static object of the program is
// set up and needs no lock.
constexpr std::array<Builder, kActionCount> kBuilders = make_table();

}  // namespace

Expression clickhouse_json_extract(Expression node, ClickhouseJsonKeys keys) {
  // Turns an extraction by path into JSONExtractString(document, step, ...), with one argument per
  // step of the path. The two extraction kinds share the payload; another node passes unchanged.
  JsonExtractFunc* j = node.is(Kind::JsonExtract) || node.is(Kind::JsonExtractScalar) ? node.get_as<JsonExtractFunc>() : nullptr;
  if (!j) return node;
  std::vector<Expression> args = args_of(std::move(j->this_));
  const bool is_signed = keys == ClickhouseJsonKeys::SignedIndexes;
  if (const CompactText* t = string_text(j->path)) {
    for (const std::string& seg : parse_json_path_segments(*t)) {
      // Stops at an empty step, as push_path_arguments does.
      if (seg.empty()) break;
      const auto n = parse_i64(seg);
      // A step becomes an index when it is a whole number. Without signed indexes it must consist
      // of digits, so '-1' stays a key. The largest 64-bit number is excluded, because adding 1 to
      // it would overflow. A step 0 is passed as 1.
      const bool index = n && *n < std::numeric_limits<std::int64_t>::max() &&
                         (is_signed || (*n >= 0 && seg.find_first_not_of("0123456789") == std::string::npos));
      // ClickHouse counts array elements from 1.
      if (index) args.push_back(int_lit(*n + 1));
      else args.push_back(str_lit(seg));
    }
  } else if (!(is_signed && j->path.is(Kind::Literal))) {
    args.push_back(std::move(j->path));
  }
  // A path that is no literal text cannot be split and was passed as a single argument.
  return call("JSONExtractString", std::move(args));
}

bool action_is_built(Action action) {
  // Must agree with run_action: the four actions named here are carried out there without a table
  // entry. For the rest the range is checked before the table is read, so a number outside it
  // answers false.
  switch (action) {
    case Action::Pass:
    case Action::Delegate:
    case Action::Keep:
    case Action::HandOn: return true;
    default: return static_cast<std::size_t>(action) < kActionCount && kBuilders[static_cast<std::size_t>(action)];
  }
}

// Carries out one action. An outcome of decline, keep or hand_on leaves node untouched. With done
// the node has been moved into the builder, so the caller must take the result from the outcome,
// even when that is an error.
Outcome run_action(Action action, Expression& node, const Pair& pair) {
  switch (action) {
    case Action::Pass: return Outcome::decline();
    case Action::Keep: return Outcome::keep();
    case Action::HandOn: return Outcome::hand_on();
    case Action::Delegate:
      // Delegated calls go to the general rewrite between dialects, which needs the two dialects
      // and not the pair.
      return Outcome::done(dialects::cross_dialect_function_rewrite(std::move(node), pair.source, pair.target));
    default: break;
  }
  const std::size_t k = static_cast<std::size_t>(action);
  // The node is not moved before this check, so a caller that is declined can go on with it.
  if (k >= kActionCount || !kBuilders[k]) return Outcome::decline();
  return Outcome::done(kBuilders[k](std::move(node), pair));
}

Expression escape_string_with_escaped_controls(std::string_view text, bool bytes_cast) {
  // The reader may leave a marker e: or E: in front of the text; it is not part of the value. At
  // most one is removed.
  if (text.starts_with("e:") || text.starts_with("E:")) text.remove_prefix(2);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Control characters become visible escapes, so that the literal stays on one line and reads
    // the same in the target.
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      // A backslash with a character after it is copied as a pair, and the index moves past both.
      // A single backslash at the very end has no partner and is copied by the last branch.
      out += "\\t";
    } else if (c == '\\' && i + 1 < text.size()) {
      // An escape as read stays one: its second character is no quote to escape.
      out += c;
      out += text[++i];
    } else if (c == '\'' && bytes_cast) {
      // The text holds a read '' as one quote; inside the raw bytes literal it ends the string.
      out += "\\'";
    } else {
      out += c;
    }
  }
  if (bytes_cast) {
    Raw raw;
    // BigQuery reads the escapes inside b'...', which gives bytes; the cast makes them a string.
    // The text goes in as raw SQL, already escaped, so that no later step escapes it again.
    raw.sql = "CAST(b'" + out + "' AS STRING)";
    return Expression::make<Kind::Raw>(std::move(raw));
  }
  return Expression::make<Kind::Literal>(Literal(Literal::EscapeString{std::move(out)}));
}

}  // namespace vernatic::normalise
