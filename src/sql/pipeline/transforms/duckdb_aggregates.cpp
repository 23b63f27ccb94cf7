// DuckDB's rewrites of other dialects' aggregate calls.
#include <utility>

#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/duckdb.hpp"
#include "sql/pipeline/transforms/duckdb_rules.hpp"

namespace vernatic::duckdb {
namespace {

using namespace xform;

// Turns other dialects' aggregate calls into ones DuckDB can run. Aggregate nodes enter through
// transform_aggregate; calls that arrive as plain functions are found by name in kCallRows, and
// as_aggregate sends some of those on to transform_aggregate so that both forms share one rule.
// The larger rewrites write their arguments as SQL text into a template and parse the result again
// as a query. A call whose guard fails is given back as it came.
Expression bool_cast(Expression x) { return cast_node(std::move(x), DataType(DataType::Boolean{})); }

Expression null_double() { return cast_node(null_node(), DataType(DataType::Double{})); }

// Both placeholders take the same argument. The distinct values are sorted and each is written as
// four hex digits, low byte first: 258 (0x0102) gives '0201'. Fewer than five values are preceded
// by their count and padded with zeros to four slots, so 1 and 258 give '0002', '0100', '0201' and
// '00000000' in a row. An empty list, or a value outside 0 to 32767, gives NULL.
constexpr std::string_view kBitmapTemplate =
    "SELECT CASE WHEN l IS NULL OR LENGTH(l) = 0 THEN NULL WHEN LENGTH(l) <> LENGTH(LIST_FILTER(l, __v -> __v "
    "BETWEEN 0 AND 32767)) THEN NULL WHEN LENGTH(l) < 5 THEN UNHEX(PRINTF('%04X', LENGTH(l)) || h || REPEAT('00', "
    "GREATEST(0, 4 - LENGTH(l)) * 2)) ELSE UNHEX('08000000000000000000' || h) END FROM (SELECT l, "
    "COALESCE(LIST_REDUCE(LIST_TRANSFORM(l, __x -> PRINTF('%02X%02X', CAST(__x AS INT) & 255, (CAST(__x AS INT) >> "
    "8) & 255)), (__a, __b) -> __a || __b, ''), '') AS h FROM (SELECT LIST_SORT(LIST_DISTINCT(LIST({}) FILTER(WHERE "
    "NOT {} IS NULL))) AS l))";

// One argument serves both placeholders here, while fill_template uses up one argument per
// placeholder.
Result<Expression> bitmap_construct_agg(const Expression& a) {
  const std::string text = expression_sql(a);
  std::string sql;
  for (std::size_t i = 0; i < kBitmapTemplate.size(); ++i) {
    if (kBitmapTemplate.compare(i, 2, "{}") == 0) {
      sql += text;
      ++i;
    } else {
      sql.push_back(kBitmapTemplate[i]);
    }
  }
  return parse_template_sql(sql);
}

// Placeholders take the arguments in order. The scan runs over the pattern and not over the
// output, so a '{}' inside an argument's text is left alone; a placeholder beyond the last
// argument is copied as it stands.
Result<Expression> fill_template(std::string_view pattern, std::initializer_list<const Expression*> args) {
  std::string sql;
  auto next = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.compare(i, 2, "{}") == 0 && next != args.end()) {
      sql += expression_sql(**next++);
      ++i;
    } else {
      sql.push_back(pattern[i]);
    }
  }
  return parse_template_sql(sql);
}

using rules::unchanged;

// Builds a distinct ArrayAgg named LIST with the filter NOT x IS NULL, which keeps nulls out of
// the list. The operand is needed twice, so the copy is taken before the original moves.
Result<Expression> array_unique_agg(Function&& f) {
  if (f.args.size() != 1) return unchanged(std::move(f));
  AggFunc out;
  Expression tested = f.args[0].clone();
  out.this_ = std::move(f.args[0]);
  out.distinct = true;
  out.filter = not_node(is_null(std::move(tested)));
  out.name = "LIST";
  return Expression::make<Kind::ArrayAgg>(std::move(out));
}

// Keeps the first argument alone; a second one, such as an accuracy, is cut off.
Result<Expression> approx_distinct(Function&& f) {
  if (f.args.size() >= 2) f.args.resize(1);
  return call("APPROX_COUNT_DISTINCT", std::move(f.args));
}

// Gives one function per new name, so that a rename fits a table row. A string literal cannot be a
// template argument, which is why the names are arrays with static storage.
template <const char* Name>
Result<Expression> renamed(Function&& f) {
  return call(Name, std::move(f.args));
}
constexpr char kAnyValue[] = "ANY_VALUE", kSkewness[] = "SKEWNESS", kVarPop[] = "VAR_POP";

// The same rules as the aggregate node of these names.
Result<Expression> as_aggregate(Function&& f) {
  const std::string name = upper(f.name);
  const std::size_t n = f.args.size();
  const bool boolean = name == "BOOLOR_AGG" || name == "LOGICAL_OR" || name == "BOOLAND_AGG" || name == "LOGICAL_AND";
  // transform_aggregate accepts the boolean aggregates with one or more arguments and uses the
  // first; here exactly one is asked for, so a longer call is given back whole.
  if ((boolean && n != 1) || (!boolean && n != 2)) return unchanged(std::move(f));
  AggregateFunction a;
  a.name = std::move(f.name);
  a.args = std::move(f.args);
  return transform_aggregate(std::move(a));
}

// RANGE(0, k) yields the seeds 0 to k - 1, and each seed keeps the smallest hash of a value joined
// with it. MINHASH has the count first while the template names the list first, hence the swapped
// pointers.
Result<Expression> minhash(Function&& f) {
  if (f.args.size() != 2) return unchanged(std::move(f));
  return fill_template(
      "SELECT JSON_OBJECT('state', LIST(min_h ORDER BY seed NULLS FIRST), 'type', 'minhash', 'version', 1) FROM "
      "(SELECT seed, LIST_MIN(LIST_TRANSFORM(vals, __v -> HASH(CAST(__v AS TEXT) || CAST(seed AS TEXT)))) AS min_h "
      "FROM (SELECT LIST({}) AS vals), RANGE(0, {}) AS t(seed))",
      {&f.args[1], &f.args[0]});
}

// Signatures merge position by position, keeping the least value at each: [5, 2] and [3, 4] give
// [3, 2].
Result<Expression> minhash_combine(Function&& f) {
  if (f.args.size() != 1) return unchanged(std::move(f));
  return fill_template(
      "SELECT JSON_OBJECT('state', LIST(min_h ORDER BY idx NULLS FIRST), 'type', 'minhash', 'version', 1) FROM "
      "(SELECT pos AS idx, MIN(val) AS min_h FROM UNNEST(LIST({})) AS _(sig) JOIN UNNEST(CAST(sig -> '$.state' AS "
      "UBIGINT[])) WITH ORDINALITY AS t(val, pos) ON TRUE GROUP BY pos)",
      {&f.args[0]});
}

// The result is the share of positions at which the signatures agree: with three of four alike it
// is 3 / 4 = 0.75.
Result<Expression> approximate_similarity(Function&& f) {
  if (f.args.size() != 1) return unchanged(std::move(f));
  return fill_template(
      "SELECT CAST(SUM(CASE WHEN num_distinct = 1 THEN 1 ELSE 0 END) AS DOUBLE) / COUNT(*) FROM (SELECT pos, "
      "COUNT(DISTINCT h) AS num_distinct FROM (SELECT h, pos FROM UNNEST(LIST({})) AS _(sig) JOIN "
      "UNNEST(CAST(sig -> '$.state' AS UBIGINT[])) WITH ORDINALITY AS s(h, pos) ON TRUE) GROUP BY pos)",
      {&f.args[0]});
}

// ARRAY_AGG, STRING_AGG, GROUP_CONCAT, MAX_BY, MIN_BY and VAR_SAMP keep their names, as their
// aggregate nodes do.
constexpr rules::FallibleRow kCallRows[] = {
    {"ARRAY_UNIQUE_AGG", array_unique_agg},
    {"APPROX_DISTINCT", approx_distinct},
    {"ARBITRARY", renamed<kAnyValue>},
    {"SKEW", renamed<kSkewness>},
    {"VARIANCE_POP", renamed<kVarPop>},
    {"REGR_VALX", as_aggregate},
    {"REGR_VALY", as_aggregate},
    {"BOOLOR_AGG", as_aggregate},
    {"LOGICAL_OR", as_aggregate},
    {"BOOLAND_AGG", as_aggregate},
    {"LOGICAL_AND", as_aggregate},
    {"MINHASH", minhash},
    {"MINHASH_COMBINE", minhash_combine},
    {"APPROXIMATE_SIMILARITY", approximate_similarity},
};

}  // namespace

// The table has static storage, so the span stays valid after the call.
std::span<const rules::FallibleRow> rules::aggregate_call_rows() { return kCallRows; }

// GROUP_CONCAT, STRING_AGG, ARRAY_AGG, MAX_BY and MIN_BY are read by DuckDB as they are written;
// renamed to DuckDB's own LISTAGG, list and ARG_MAX they would reach other targets from a DuckDB
// source under names those lack, so they keep their names.
Result<Expression> transform_aggregate(AggregateFunction a) {
  const std::string name = upper(a.name);
  const std::size_t n = a.args.size();
  if (name == "SKEW") return call("SKEWNESS", std::move(a.args));
  if ((name == "REGR_VALX" || name == "REGR_VALY") && n == 2) {
    // VALX blanks x where y is missing; VALY blanks y where x is missing.
    const bool valx = name == "REGR_VALX";
    // Argument 0 is y and argument 1 is x, so REGR_VALX(y, x) becomes CASE WHEN y IS NULL THEN
    // CAST(NULL AS DOUBLE) ELSE x END.
    Expression& tested = valx ? a.args[0] : a.args[1];
    Expression& kept = valx ? a.args[1] : a.args[0];
    return case_node(std::nullopt, when_of(is_null(std::move(tested)), null_double()), std::move(kept));
  }
  if ((name == "LOGICAL_OR" || name == "BOOLOR_AGG") && n >= 1)
    return call("BOOL_OR", args_of(bool_cast(std::move(a.args[0]))));
  if ((name == "LOGICAL_AND" || name == "BOOLAND_AGG") && n >= 1)
    return call("BOOL_AND", args_of(bool_cast(std::move(a.args[0]))));
  // COUNT_IF skips false and null inputs, so the comparison holds when exactly one row is true.
  if (name == "BOOLXOR_AGG" && n >= 1)
    return binary<Kind::Eq>(call("COUNT_IF", args_of(bool_cast(std::move(a.args[0])))), int_lit(1));
  if (name == "BITMAP_CONSTRUCT_AGG" && n == 1) return bitmap_construct_agg(a.args[0]);
  return Expression::make<Kind::AggregateFunction>(std::move(a));
}

}  // namespace vernatic::duckdb
