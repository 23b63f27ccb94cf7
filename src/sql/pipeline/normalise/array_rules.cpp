// Rows of the later name table for arrays, lists and maps.
#include <array>

#include "sql/pipeline/normalise/builder_dispatch.hpp"
#include "sql/pipeline/normalise/name_helpers.hpp"

namespace vernatic::normalise {
namespace {

using namespace sets;

// The reverse-sort rules and map_rule test this set, while array_length and has_call test
// kTrinoPair, so a change to one set does not carry over to rules that use the other.
constexpr DialectSet kTrinoAthena = kTrinoFamily;
// Sources whose MAP call map_rule reads as alternating keys and values.
constexpr DialectSet kHiveSources = DialectSet::of(D::Hive, D::Spark, D::ClickHouse, D::Databricks);

Expression array_of(std::vector<Expression> items) {
  ::vernatic::Array a;
  a.expressions = std::move(items);
  return Expression::make<Kind::Array>(std::move(a));
}

// The body must refer to its parameters by exactly the names p and q, since nothing here ties the
// two together.
Expression lambda2(std::string_view p, std::string_view q, Expression body) {
  LambdaExpr l;
  l.parameters.push_back(make_identifier(p));
  l.parameters.push_back(make_identifier(q));
  l.body = std::move(body);
  return Expression::make<Kind::Lambda>(std::move(l));
}

Expression is_null(Expression x) {
  IsNull n;
  n.this_ = std::move(x);
  return Expression::make<Kind::IsNull>(std::move(n));
}

Expression subscript_of(std::string_view column, std::int64_t i) {
  Subscript s;
  s.this_ = column_node(column);
  s.index = int_lit(i);
  return Expression::make<Kind::Subscript>(std::move(s));
}

// Counterpart of reduce_rule, which turns REDUCE back into AGGREGATE for the Spark pair. Calls
// with fewer than three arguments are left alone.
Outcome aggregate_rule(Expression& node, const Pair& pair) {
  if (argc(node) < 3 || !pair.to(DialectSet::of(D::DuckDB, D::Hive, D::Trino, D::Presto))) return Outcome::decline();
  return renamed(node, "REDUCE");
}

// Serves both ARRAY_CONCAT and LIST_CONCAT, so each target gets its own spelling whichever name
// came in. Only the two-argument form is handled.
Outcome array_concat(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  if (pair.to(DialectSet::of(D::Hive, D::Spark, D::Trino, D::Presto, D::Databricks))) return renamed(node, "CONCAT");
  if (pair.to(DialectSet::of(D::PostgreSQL, D::Snowflake))) return renamed(node, "ARRAY_CAT");
  if (pair.to(DialectSet::of(D::BigQuery, D::Redshift))) return renamed(node, "ARRAY_CONCAT");
  if (pair.to(kDuckDB)) return renamed(node, "LIST_CONCAT");
  return Outcome::decline();
}

// The arguments are moved out of the call into an array node, so the Snowflake test must come
// before the move. A call without arguments becomes an empty array.
Outcome array_construct(Expression& node, const Pair& pair) {
  if (pair.to(kSnowflake)) return Outcome::decline();
  return Outcome::done(array_of(std::move(fn_of(node).args)));
}

// Each element of a occurs as often as it occurs in both arrays, in a's order, NULL-safely.
Outcome array_intersection(Expression& node, const Pair& pair) {
  if (argc(node) != 2 || !pair.from(kSnowflake) || !pair.to(kDuckDB)) return Outcome::decline();
  // Both names refer to arguments still inside node. The steps below must work on deep copies
  // until the originals are taken for the NULL test near the end.
  Expression& a = arg(node, 0);
  Expression& b = arg(node, 1);
  // Counts the elements of a list that equal pair[1]. The name pair is free in this expression and
  // is bound only by the outer lambda that filters the zipped list, so the result is meaningful
  // only inside that lambda. The NULL-safe comparison lets a NULL element match another NULL,
  // where a plain equality would never count it.
  auto count_in = [](Expression list) {
    return call("LENGTH", args_of(call("LIST_FILTER", args_of(std::move(list),
                                                               lambda1("e", binary<Kind::NullSafeEq>(
                                                                                column_node("e"), subscript_of("pair", 1)))))));
  };
  // Takes a from its first element up to and including the current position pair[2], so l is the
  // running number of occurrences of this element.
  ArraySlice slice;
  slice.this_ = deep_copy(a);
  slice.start = int_lit(1);
  slice.end = subscript_of("pair", 2);
  Expression l = count_in(Expression::make<Kind::ArraySlice>(std::move(slice)));
  Expression r = count_in(deep_copy(b));
  // Pairs each element with its position, counted from 1: pair[1] is the element and pair[2] the
  // position.
  Expression zipped = call("LIST_ZIP", args_of(deep_copy(a), call("GENERATE_SERIES", args_of(int_lit(1),
                                                                                          call("LENGTH", args_of(deep_copy(a)))))));
  // Keeps an occurrence while its running number is at most the total in b. With a = [1, 1, 2] and
  // b = [1, 3], the pairs are (1,1), (1,2), (2,3); the tests are 1 <= 1, 2 <= 1 and 1 <= 0, so
  // only the first stays and the result is [1].
  Expression kept = call("LIST_FILTER", args_of(std::move(zipped), lambda1("pair", paren(binary<Kind::Lte>(std::move(l), std::move(r))))));
  // Drops the position again, leaving the bare elements in a's order.
  Expression result = call("LIST_TRANSFORM", args_of(std::move(kept), lambda1("pair", subscript_of("pair", 1))));
  // The originals are consumed here, after the last deep copy. The test is needed because a NULL b
  // would make every count comparison NULL and so filter down to an empty list instead of NULL.
  Expression test = binary<Kind::Or>(is_null(take_arg(node, 0)), is_null(take_arg(node, 1)));
  return Outcome::done(case_node(std::nullopt, when_of(std::move(test), null_node()), std::move(result)));
}

Outcome array_length(Expression& node, const Pair& pair) {
  // Must stay ahead of the code below, which binds a reference to argument 0.
  if (argc(node) == 0) return same_name(node);
  // A generated series is counted by the target's rule of array lengths, from its ends and step
  // where the target's series is no array or the target lacks the call.
  const auto built_empty = [](const Expression& a) {
    // An empty array can arrive as an array node or still as a plain ARRAY or ARRAY_CONSTRUCT
    // call, so both shapes are checked. get_if gives null for any other kind.
    const ArrayConstructor* built = a.get_if<Kind::ArrayFunc>();
    const Function* f = a.get_if<Kind::Function>();
    return (built && built->expressions.empty()) || (f && f->args.empty() && (iequals(f->name, "ARRAY") || iequals(f->name, "ARRAY_CONSTRUCT")));
  };
  // Only a one-argument call takes this path; a series with a second argument falls through to the
  // renames below.
  if (const Expression& a = arg(node, 0); argc(node) == 1 && (a.is(Kind::GenerateSeries) || call_named(a, "SEQUENCE") ||
                                                             call_named(a, "RANGE") || call_named(a, "GENERATE_SERIES") ||
                                                             built_empty(a))) {
    // Wraps the argument in an ArraySize node, the form handed to the shared action, whose outcome
    // is returned in place of a rename.
    UnaryFunc u;
    u.this_ = take_arg(node, 0);
    Expression count = Expression::make<Kind::ArraySize>(std::move(u));
    return run_action(Action::ArrayLengthByTarget, count, pair);
  }
  if (pair.to(kHiveFamily)) return renamed_first(node, "SIZE", 1);
  if (pair.to(kTrinoPair)) return renamed_first(node, "CARDINALITY", 1);
  if (pair.to(kClickHouse)) return renamed_first(node, "LENGTH", 1);
  // In these dialects ARRAY_LENGTH can carry a dimension as second argument, hence renamed and not
  // renamed_first.
  if (pair.to(DialectSet::of(D::PostgreSQL, D::DuckDB, D::Redshift))) return renamed(node, "ARRAY_LENGTH");
  return renamed_first(node, "ARRAY_LENGTH", 1);
}

Outcome cardinality(Expression& node, const Pair& pair) {
  // DuckDB's CARDINALITY counts the entries of a map, so passing it to array_length would turn it
  // into ARRAY_LENGTH, which is for lists.
  if (pair.from(kDuckDB) && pair.to(kDuckDB)) return Outcome::decline();
  if (argc(node) == 0) return renamed(node, "CARDINALITY");
  return array_length(node, pair);
}

Outcome array_min(Expression& node, const Pair& pair) {
  if (pair.to(kDuckDB)) return renamed(node, "LIST_MIN");
  // ClickHouse function names of this kind are case-sensitive, so the camel case matters.
  if (pair.to(kClickHouse)) return renamed(node, "arrayMin");
  return renamed(node, "ARRAY_MIN");
}

// DuckDB's LIST_PREPEND takes the element first, so the arguments swap: ARRAY_PREPEND([2, 3], 1)
// becomes LIST_PREPEND(1, [2, 3]).
Outcome array_prepend(Expression& node, const Pair& pair) {
  if (argc(node) != 2 || !pair.to(kDuckDB)) return Outcome::decline();
  return Outcome::done(call("LIST_PREPEND", args_of(take_arg(node, 1), take_arg(node, 0))));
}

Outcome array_remove(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  // Builds ARRAY(SELECT _u FROM UNNEST(list) AS _u WHERE _u <> x). The alias, the selected column
  // and the filter must all use the same name _u.
  if (pair.to(kBigQuery)) {
    UnnestFunc u;
    u.this_ = take_arg(node, 0);
    Alias from;
    from.this_ = Expression::make<Kind::Unnest>(std::move(u));
    from.alias = make_identifier("_u");
    Select select;
    select.expressions.push_back(column_node("_u"));
    select = std::move(select).from_(Expression::make<Kind::Alias>(std::move(from)));
    Where where;
    where.this_ = binary<Kind::Neq>(column_node("_u"), take_arg(node, 1));
    select.where_clause = std::move(where);
    ArrayConstructor ctor;
    ctor.expressions.push_back(Expression::make<Kind::Select>(std::move(select)));
    return Outcome::done(Expression::make<Kind::ArrayFunc>(std::move(ctor)));
  }
  // Takes argument 1 out of node when called, so it may run only once per rewrite; each branch
  // below calls it a single time.
  auto keep = [&] { return lambda1("_u", binary<Kind::Neq>(ident_node("_u"), take_arg(node, 1))); };
  if (pair.to(kDuckDB)) {
    Expression list = take_arg(node, 0);
    return Outcome::done(call("LIST_FILTER", args_of(std::move(list), keep())));
  }
  // arrayFilter expects the lambda before the array, the reverse of LIST_FILTER.
  if (pair.to(kClickHouse)) {
    Expression test = keep();
    return Outcome::done(call("arrayFilter", args_of(std::move(test), take_arg(node, 0))));
  }
  return Outcome::decline();
}

// (a, b) -> CASE WHEN a < b THEN 1 WHEN a > b THEN <minus one> ELSE 0 END
Expression descending_comparator(Expression minus_one) {
  // Returning 1 when a < b places the larger value first: for a = 2 and b = 5 the result is 1, so
  // 2 sorts after 5. The caller supplies the minus one because the two reverse-sort rules build it
  // as different nodes.
  std::vector<std::pair<Expression, Expression>> whens;
  whens.emplace_back(binary<Kind::Lt>(ident_node("a"), ident_node("b")), int_lit(1));
  whens.emplace_back(binary<Kind::Gt>(ident_node("a"), ident_node("b")), std::move(minus_one));
  return lambda2("a", "b", case_node(std::nullopt, std::move(whens), int_lit(0)));
}

// The appended FALSE is SORT_ARRAY's ascending flag and must come after the array. Callers have
// already ruled out an empty argument list.
Outcome sort_descending_for_hive(Expression& node) {
  std::vector<Expression> args = std::move(fn_of(node).args);
  args.push_back(ident_node("FALSE"));
  return Outcome::done(call("SORT_ARRAY", std::move(args)));
}

Outcome array_reverse_sort(Expression& node, const Pair& pair) {
  if (argc(node) == 0) return Outcome::decline();
  if (pair.to(kHiveFamily)) return sort_descending_for_hive(node);
  if (pair.to(kTrinoAthena))
    return Outcome::done(call("ARRAY_SORT", args_of(take_arg(node, 0), descending_comparator(neg_node(int_lit(1))))));
  return same_name(node);
}

// Differs from array_reverse_sort in two ways: DuckDB gets the ARRAY_ spelling, and the
// comparator's minus one is a single literal, not a negated 1.
Outcome list_reverse_sort(Expression& node, const Pair& pair) {
  if (argc(node) == 0) return Outcome::decline();
  if (pair.to(kHiveFamily)) return sort_descending_for_hive(node);
  if (pair.to(kTrinoAthena))
    return Outcome::done(call("ARRAY_SORT", args_of(take_arg(node, 0), descending_comparator(num_lit("-1")))));
  if (pair.to(kDuckDB)) return renamed(node, "ARRAY_REVERSE_SORT");
  return same_name(node);
}

// The arrays overlap, or both hold a NULL element.
Outcome arrays_overlap(Expression& node, const Pair& pair) {
  if (argc(node) != 2 || !pair.from(kSnowflake) || !pair.to(kDuckDB)) return Outcome::decline();
  // LIST_COUNT skips NULL elements and ARRAY_LENGTH does not, so the two differ exactly when the
  // list holds a NULL: [1, NULL] gives 2 <> 1.
  auto has_null = [](const Expression& x) {
    return binary<Kind::Neq>(call("ARRAY_LENGTH", args_of(deep_copy(x))), call("LIST_COUNT", args_of(deep_copy(x))));
  };
  // Built before the overlap because it copies both arguments, which the next statement takes out
  // of node. For [1, NULL] and [2, NULL] this half is what makes the result true.
  Expression both_null = paren(binary<Kind::And>(has_null(arg(node, 0)), has_null(arg(node, 1))));
  Expression overlap = paren(binary<Kind::ArrayOverlaps>(take_arg(node, 0), take_arg(node, 1)));
  return Outcome::done(binary<Kind::Or>(std::move(overlap), std::move(both_null)));
}

Outcome has_rule(Expression& node, const Pair& pair) { return has_call(node, pair, HasOptions{}); }

// Keeps the LIST_ name for DuckDB and gives other targets the name passed in; the argument order
// stays as it is.
Outcome duckdb_or(Expression& node, const Pair& pair, std::string_view other) {
  if (argc(node) != 2) return Outcome::decline();
  return pair.to(kDuckDB) ? same_name(node) : renamed(node, other);
}
Outcome list_filter(Expression& node, const Pair& pair) { return duckdb_or(node, pair, "FILTER"); }
Outcome list_transform(Expression& node, const Pair& pair) { return duckdb_or(node, pair, "TRANSFORM"); }

// Trino's family writes a map as a key array and a value array; the Hive family and ClickHouse
// alternate keys and values.
Outcome map_rule(Expression& node, const Pair& pair) {
  const std::size_t n = argc(node);
  if (n == 0) {
    // Trino needs both arrays even for an empty map, so MAP() becomes MAP of two empty arrays.
    if (pair.from(kHiveFamily) && pair.to(kTrinoAthena)) return Outcome::done(call("MAP", args_of(array_of({}), array_of({}))));
    return Outcome::decline();
  }
  if (pair.to(kClickHouse)) return Outcome::decline();
  const DialectSet split_targets = DialectSet::of(D::DuckDB, D::Trino, D::Presto);
  // An odd number of arguments cannot be split into pairs; it skips this block and is declined at
  // the end.
  if (n % 2 == 0 && pair.from(kHiveSources)) {
    if (pair.to(split_targets)) {
      std::vector<Expression> keys, values;
      // Even positions hold keys and odd ones values: MAP('a', 1, 'b', 2) gives keys ['a', 'b']
      // and values [1, 2].
      for (std::size_t i = 0; i < n; ++i) (i % 2 == 0 ? keys : values).push_back(take_arg(node, i));
      return Outcome::done(call("MAP", args_of(array_of(std::move(keys)), array_of(std::move(values)))));
    }
    // OBJECT_CONSTRUCT also alternates keys and values, so the name alone changes.
    if (pair.to(kSnowflake)) return renamed(node, "OBJECT_CONSTRUCT");
    return same_name(node);
  }
  // From these sources the two arguments are the key array and the value array, the same pair that
  // MAP_FROM_ARRAYS takes.
  if (n == 2 && pair.from(kTrinoAthena)) {
    if (pair.to(kSparkPair)) return renamed(node, "MAP_FROM_ARRAYS");
    if (pair.to(DialectSet::of(D::Hive, D::Snowflake))) return same_name(node);
  }
  return Outcome::decline();
}

Outcome map_from_arrays(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  if (pair.to(kSparkPair)) return same_name(node);
  if (pair.to(kSnowflake)) return renamed(node, "OBJECT_CONSTRUCT");
  return renamed(node, "MAP");
}

Outcome reduce_rule(Expression& node, const Pair& pair) {
  if (argc(node) < 3) return Outcome::decline();
  return pair.to(kSparkPair) ? renamed(node, "AGGREGATE") : same_name(node);
}

// Each rule sits in a named array with static storage, so the table rows can refer to it for the
// life of the program. A new rule needs such an array and a row below.
constexpr std::array kAggregate{&aggregate_rule};
constexpr std::array kArrayConcat{&array_concat};
constexpr std::array kArrayConstruct{&array_construct};
constexpr std::array kArrayIntersection{&array_intersection};
constexpr std::array kArrayLength{&array_length};
constexpr std::array kArrayMin{&array_min};
constexpr std::array kArrayPrepend{&array_prepend};
constexpr std::array kArrayRemove{&array_remove};
constexpr std::array kArrayReverseSort{&array_reverse_sort};
constexpr std::array kArraysOverlap{&arrays_overlap};
constexpr std::array kCardinality{&cardinality};
constexpr std::array kHas{&has_rule};
constexpr std::array kListFilter{&list_filter};
constexpr std::array kListReverseSort{&list_reverse_sort};
constexpr std::array kListTransform{&list_transform};
constexpr std::array kMap{&map_rule};
constexpr std::array kMapFromArrays{&map_from_arrays};
constexpr std::array kReduce{&reduce_rule};

// Rows that share a rule stand together, so the names are not in strict alphabetical order.
constexpr std::array kRows{
    NameArm{"AGGREGATE", kAggregate},
    NameArm{"ARRAY_CONCAT", kArrayConcat},
    NameArm{"LIST_CONCAT", kArrayConcat},
    NameArm{"ARRAY_CONSTRUCT", kArrayConstruct},
    NameArm{"ARRAY_INTERSECTION", kArrayIntersection},
    NameArm{"ARRAY_LENGTH", kArrayLength},
    NameArm{"SIZE", kArrayLength},
    NameArm{"ARRAY_MIN", kArrayMin},
    NameArm{"ARRAY_PREPEND", kArrayPrepend},
    NameArm{"ARRAY_REMOVE", kArrayRemove},
    NameArm{"ARRAY_REVERSE_SORT", kArrayReverseSort},
    NameArm{"ARRAYS_OVERLAP", kArraysOverlap},
    NameArm{"CARDINALITY", kCardinality},
    NameArm{"HAS", kHas},
    NameArm{"LIST_FILTER", kListFilter},
    NameArm{"LIST_REVERSE_SORT", kListReverseSort},
    NameArm{"LIST_TRANSFORM", kListTransform},
    NameArm{"MAP", kMap},
    NameArm{"MAP_FROM_ARRAYS", kMapFromArrays},
    NameArm{"REDUCE", kReduce},
};

}  // namespace

// Both early declines happen before node is touched, so the caller still holds the whole call
// then.
Outcome has_call(Expression& node, const Pair& pair, const HasOptions& options) {
  if (argc(node) != 2) return Outcome::decline();
  const char* name = pair.to(kHiveFamily) ? "ARRAY_CONTAINS" : pair.to(kTrinoPair) ? "CONTAINS" : nullptr;
  if (!name) return Outcome::decline();
  if (!options.rename_in_place) return renamed(node, name);
  // Changes only the name and moves the same node out, so whatever else the call carries stays
  // with it.
  fn_of(node).name = name;
  return Outcome::done(std::move(node));
}

// Exposes the rows outside the unnamed namespace; the size follows kRows, so adding a row needs no
// change here.
const std::span<const NameArm> kArrayNames{kRows.data(), kRows.size()};

}  // namespace vernatic::normalise
