// The pass closures, each run through its walk over a statement: the shapes they rewrite, the
// near misses they leave alone, and where in a tree the walk brings them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../generator/test_util.hpp"
#include "sql/pipeline/closures.hpp"
#include "sql/pipeline/kit/passes.hpp"
#include "sql/pipeline/schedule.hpp"

namespace vernatic {
namespace {

using namespace gentest;
using WalkFn = std::function<Result<Expression>(Expression)>;

// The arguments are pushed one at a time because a braced initialiser list would copy its elements
// instead of moving the trees in.
template <typename... E>
std::vector<Expression> list(E&&... e) {
  std::vector<Expression> out;
  (out.push_back(std::forward<E>(e)), ...);
  return out;
}
// The name is handed on in the case the test spells it, so a test can show whether a walk matches
// names regardless of case.
Expression call(std::string_view name, std::vector<Expression> args = {}) {
  return Expression::make<Kind::Function>(make_function(name, std::move(args)));
}
Expression cast_to(Expression e, DataType t) {
  Cast c;
  c.this_ = std::move(e);
  c.to = std::move(t);
  return Expression::make<Kind::Cast>(std::move(c));
}
Expression project(Expression e) { return select_node(Select{}.column(std::move(e))); }
Expression bigint(Expression e) { return cast_to(std::move(e), DataType(DataType::BigInt{})); }
// Rand carries an optional seed and is a different node from Kind::Random, which the tests build
// without any argument; the walks below have to handle both.
Expression rand_node(std::optional<Expression> seed) {
  Rand r;
  r.seed = std::move(seed);
  return Expression::make<Kind::Rand>(std::move(r));
}
// CAST(lo + RANDOM() * (hi - lo) AS BIGINT)
Expression random_emulation() {
  // The bounds are given as text, one with E+18 and the other with e+18, and the span (hi - lo)
  // sits in a parenthesis node of its own. The expected tree has to reproduce all of this, since
  // run() compares whole trees.
  const std::string lo = "-9.223372036854776E+18", hi = "9.223372036854776e+18";
  return bigint(bin<Kind::Add>(num(lo), bin<Kind::Mul>(Expression::make<Kind::Random>(),
                                                      paren(bin<Kind::Sub>(num(hi), num(lo))))));
}
// COUNT(*) is an empty arg with star set; an empty arg with star unset is a count with no argument
// at all, which the tests treat as a separate shape.
Expression count_of(std::optional<Expression> arg, bool star, bool distinct = false,
                    std::optional<Expression> filter = std::nullopt) {
  CountFunc c;
  c.this_ = std::move(arg);
  c.star = star;
  c.distinct = distinct;
  c.filter = std::move(filter);
  c.original_name = "count";
  return Expression::make<Kind::Count>(std::move(c));
}
// There is no star flag here: COUNT_BIG(*) is built by passing a star() node as an ordinary
// argument.
Expression count_big(std::vector<Expression> args, bool distinct = false, std::optional<Expression> filter = std::nullopt) {
  AggregateFunction f;
  f.name = "COUNT_BIG";
  f.args = std::move(args);
  f.distinct = distinct;
  f.filter = std::move(filter);
  return Expression::make<Kind::AggregateFunction>(std::move(f));
}
// The quantifier is plain text beside the operands, "ANY" or "ALL" in the rewritten cases, and
// nullopt makes an ordinary LIKE. Any kind other than ILike builds a LIKE.
Expression like(Expression left, Expression right, std::optional<std::string> quantifier = std::nullopt,
                Kind k = Kind::Like) {
  LikeOp op;
  op.left = std::move(left);
  op.right = std::move(right);
  op.quantifier = std::move(quantifier);
  return k == Kind::ILike ? Expression::make<Kind::ILike>(std::move(op)) : Expression::make<Kind::Like>(std::move(op));
}
Expression tuple(std::vector<Expression> items) {
  Tuple t;
  t.expressions = std::move(items);
  return Expression::make<Kind::Tuple>(std::move(t));
}
// Builds a fresh ('x%', 'y%') on each call, since every tree takes ownership of its parts.
Expression patterns() { return tuple(list(str("x%"), str("y%"))); }
// SELECT a FROM t WHERE condition
Expression where_of(Expression condition) { return select_node(select_a_from_t().where_(std::move(condition))); }
Expression scalar(Expression projection) {
  Subquery sq;
  sq.this_ = project(std::move(projection));
  return Expression::make<Kind::Subquery>(std::move(sq));
}
// SELECT a FROM t WHERE (SELECT CAST(COUNT(*) AS BIGINT)) > 1. The count lies below a comparison,
// a subquery, a select and a cast, so a walk has to descend through all four to find it.
Expression where_select_count() {
  return where_of(bin<Kind::Gt>(scalar(bigint(count_of(std::nullopt, true))), num("1")));
}
// The same tree with only the count node exchanged, so a mismatch also shows when the walk
// disturbs anything around the count.
Expression where_select_count_big() {
  return where_of(bin<Kind::Gt>(scalar(bigint(count_big(list(star())))), num("1")));
}

// A case owns both trees. The walk consumes input, want is what must come out, and name appears in
// the failure message.
struct Case {
  const char* name;
  WalkFn walk;
  Expression input;
  Expression want;
};

// The cases come by mutable reference because each input is moved into its walk, so a vector can
// be run only once. A walk that returns an error ends this function at the ASSERT and skips the
// remaining cases, but the calling test carries on after run().
void run(std::vector<Case>& cases) {
  for (Case& c : cases) {
    auto out = c.walk(std::move(c.input));
    ASSERT_TRUE(out) << c.name << ": " << out.error().to_string();
    EXPECT_EQ(debug_string(*out), debug_string(c.want)) << c.name;
  }
}

TEST(PassClosures, CountToCountBig) {
  std::vector<Case> cases;
  // The star flag of the count node has to turn into a star argument of the new call.
  cases.push_back({"COUNT(*)", dialects::walk_count_to_count_big, project(count_of(std::nullopt, true)),
                   project(count_big(list(star())))});
  // DISTINCT and the FILTER condition must survive the change of node type; losing either would
  // silently change the number counted.
  cases.push_back({"COUNT(DISTINCT x) FILTER (WHERE y)", dialects::walk_count_to_count_big,
                   project(count_of(col("x"), false, true, col("y"))), project(count_big(list(col("x")), true, col("y")))});
  // With neither argument nor star the result has an empty argument list; no star is invented. The
  // count is also the root here, so the walk must be able to replace the very node it is given.
  cases.push_back({"a count without argument", dialects::walk_count_to_count_big, count_of(std::nullopt, false),
                   count_big({})});
  cases.push_back({"inside a cast, in a subquery of WHERE", dialects::walk_count_to_count_big,
                   where_select_count(), where_select_count_big()});
  run(cases);
}

TEST(PassClosures, SnowflakeFunctionsForOtherTargets) {
  std::vector<Case> cases;
  // The precision 3 is dropped, because the LOCALTIME node is built without arguments.
  cases.push_back({"current_time with arguments", dialects::walk_current_time_to_localtime,
                   project(call("CURRENT_TIME", list(num("3")))), project(Expression::make<Kind::Localtime>())});
  // current_timestamp begins with current_time, so a match on the prefix instead of the whole name
  // would wrongly rewrite it.
  cases.push_back({"current_timestamp is another name", dialects::walk_current_time_to_localtime,
                   project(call("current_timestamp")), project(call("current_timestamp"))});
  // The lower-case name is matched and kept as written; only the count n is wrapped in CAST(n AS
  // BIGINT).
  cases.push_back({"REPEAT(' ', n)", dialects::walk_rewrite_snowflake_repeat, call("repeat", list(str(" "), col("n"))),
                   call("repeat", list(str(" "), bigint(col("n"))))});
  // Each input breaks one condition of the rewrite: the text must be exactly one blank, there must
  // be exactly two arguments, and the count must not be a cast already. The cast to INT is neither
  // wrapped again nor changed to BIGINT.
  for (auto* name : {"two blanks", "three arguments", "a cast count"}) {
    Expression in = std::string(name) == "two blanks"        ? call("REPEAT", list(str("  "), col("n")))
                    : std::string(name) == "three arguments" ? call("REPEAT", list(str(" "), col("n"), col("m")))
                                                             : call("REPEAT", list(str(" "), cast_to(col("n"), DataType(DataType::Int{}))));
    // The copy is taken before the input is moved into the case, because the expected tree is the
    // input itself.
    Expression same = in.clone();
    cases.push_back({name, dialects::walk_rewrite_snowflake_repeat, std::move(in), std::move(same)});
  }
  // The pair collapses to its first argument, JSON_QUERY(j, '$.a'). The inner json_value is in
  // lower case to show that the inner names are matched in any case too.
  cases.push_back({"ISNULL(JSON_QUERY, JSON_VALUE)", dialects::walk_rewrite_tsql_isnull_json,
                   call("ISNULL", list(call("JSON_QUERY", list(col("j"), str("$.a"))), call("json_value", list(col("j"), str("$.a"))))),
                   call("JSON_QUERY", list(col("j"), str("$.a")))});
  // The order matters: with JSON_VALUE first the call stays whole.
  cases.push_back({"ISNULL with the calls swapped", dialects::walk_rewrite_tsql_isnull_json,
                   call("ISNULL", list(call("JSON_VALUE", list(col("j"))), call("JSON_QUERY", list(col("j"))))),
                   call("ISNULL", list(call("JSON_VALUE", list(col("j"))), call("JSON_QUERY", list(col("j")))))});
  run(cases);
}

// The three Snowflake generator walks in the order the schedule runs them.
Result<Expression> snowflake_generators(Expression e) {
  // Each walk takes the tree the one before it returned, and an error stops the chain and is
  // returned as it is. The random walk has to come before the generators walk, which gives UNIFORM
  // its plain RANDOM back after the spreading; in the other order the spread form would remain
  // inside UNIFORM.
  auto r = dialects::walk_rewrite_snowflake_repeat(std::move(e));
  if (r) r = dialects::walk_rewrite_snowflake_random(std::move(*r));
  if (r) r = dialects::walk_rewrite_snowflake_generators(std::move(*r));
  return r;
}

TEST(PassClosures, SnowflakeRandomForDuckDb) {
  std::vector<Case> cases;
  // The seed 42 survives as the argument of a function call named RANDOM, since the Random node
  // has no place for it.
  cases.push_back({"UNIFORM(1, 10, RANDOM(42)) keeps the seeded call", snowflake_generators,
                   call("UNIFORM", list(num("1"), num("10"), rand_node(num("42")))),
                   call("UNIFORM", list(num("1"), num("10"), call("RANDOM", list(num("42")))))});
  // Without a seed the Rand node comes out as the bare Random node, not as a call with an empty
  // argument list.
  cases.push_back({"UNIFORM(1, 10, RANDOM()) takes it plain", snowflake_generators,
                   call("uniform", list(num("1"), num("10"), rand_node(std::nullopt))),
                   call("uniform", list(num("1"), num("10"), Expression::make<Kind::Random>()))});
  // The input is already a Random node, not a Rand, and stands outside a generator, so it gets the
  // full CAST(lo + RANDOM() * (hi - lo) AS BIGINT).
  cases.push_back({"RANDOM() elsewhere is spread over 64 bits", snowflake_generators,
                   project(Expression::make<Kind::Random>()), project(random_emulation())});
  // An unseeded Rand is spread in the same way, and it stays spread here because RANDSTR, unlike
  // UNIFORM, does not get the plain call back.
  cases.push_back({"RANDSTR is not restored", snowflake_generators, call("RANDSTR", list(num("5"), rand_node(std::nullopt))),
                   call("RANDSTR", list(num("5"), random_emulation()))});
  run(cases);
}

TEST(PassClosures, TypesInCastsAndTables) {
  auto varchar10 = [] {
    DataType::VarChar v;
    v.length = 10;
    return DataType(v);
  };
  auto array_of = [](DataType t) {
    // The element type is assigned through the handle that a default-built Array already holds.
    DataType::Array a;
    *a.element_type = std::move(t);
    return DataType(std::move(a));
  };
  auto text = [] { return DataType(DataType::Text{}); };
  std::vector<Case> cases;
  // The length 10 goes away together with the VARCHAR: the result is a bare TEXT.
  cases.push_back({"DuckDB: CAST(x AS VARCHAR(10))", dialects::walk_remap_duckdb_type_kind,
                   project(cast_to(col("x"), varchar10())), project(cast_to(col("x"), text()))});
  // The remapping has to go into the element type, as the outer type is an array and not itself a
  // VARCHAR. The cast is the root here, with no select around it.
  cases.push_back({"DuckDB: an array of VARCHAR(10)", dialects::walk_remap_duckdb_type_kind,
                   cast_to(col("x"), array_of(varchar10())), cast_to(col("x"), array_of(text()))});
  // A Custom type holds its name as raw text, so the walk has to recognise these types by spelling
  // and not by variant.
  auto custom = [](const char* name) { return DataType(DataType::Custom{name}); };
  auto ts = [](bool tz) {
    DataType::Timestamp t;
    t.timezone = tz;
    return DataType(t);
  };
  // BIT is expected to become an Int with integer_spelling set, which is a different value from
  // the plain Int used in the other tests.
  DataType::Int integer;
  integer.integer_spelling = true;
  struct TypeCase {
    const char* name;
    DataType in, out;
  };
  std::vector<TypeCase> sqlite_types;
  // The same type appears in lower case here and in upper case in the table below, so the match
  // must not depend on case.
  sqlite_types.push_back({"TIMESTAMPTZ", custom("timestamptz"), text()});
  sqlite_types.push_back({"TIMESTAMP WITH TIME ZONE", ts(true), text()});
  sqlite_types.push_back({"a custom TIMESTAMP WITH TIME ZONE", custom("timestamp with time zone"), text()});
  // The blank in front of the name and the one before (20) are deliberate: neither they nor the
  // length may prevent the match.
  sqlite_types.push_back({"NVARCHAR(20)", custom(" NVARCHAR (20)"), text()});
  sqlite_types.push_back({"tsvector", custom("tsvector"), text()});
  sqlite_types.push_back({"BIT", DataType(DataType::Bit{}), DataType(integer)});
  // Only the timezone flag separates this from the second entry, and without it the type has to
  // stay a TIMESTAMP.
  sqlite_types.push_back({"a plain TIMESTAMP", ts(false), ts(false)});
  sqlite_types.push_back({"another custom type", custom("money"), custom("money")});
  // The types are moved out of the entries into the casts, so sqlite_types is spent after this
  // loop.
  for (TypeCase& t : sqlite_types)
    cases.push_back({t.name, dialects::walk_rewrite_timestamptz_for_sqlite, cast_to(col("x"), std::move(t.in)),
                     cast_to(col("x"), std::move(t.out))});
  run(cases);

  // A column definition holds its type directly, with no cast around it, so this covers a separate
  // path of the walk: TIMESTAMPTZ becomes TEXT and BIT becomes INTEGER in the columns of CREATE
  // TABLE.
  CreateTable t;
  ColumnDef a;
  a.name = ident("a");
  a.data_type = custom("TIMESTAMPTZ");
  ColumnDef b;
  b.name = ident("b");
  b.data_type = DataType(DataType::Bit{});
  t.columns.push_back(std::move(a));
  t.columns.push_back(std::move(b));
  auto out = dialects::walk_rewrite_timestamptz_for_sqlite(Expression::make<Kind::CreateTable>(std::move(t)));
  ASSERT_TRUE(out);
  const auto& columns = out->get<Kind::CreateTable>().columns;
  EXPECT_TRUE(columns.at(0).data_type.is<DataType::Text>());
  EXPECT_TRUE(columns.at(1).data_type.get_if<DataType::Int>()->integer_spelling);
}

TEST(PassClosures, LikeAnyAndAllForDuckDb) {
  // Builds a LIKE 'x%' AND a LIKE 'y%', or the same with OR for any other kind. Column a stands in
  // each half, because the rewrite repeats the left operand for every pattern.
  auto chain = [](Kind op) {
    Expression a = like(col("a"), str("x%"));
    Expression b = like(col("a"), str("y%"));
    return op == Kind::And ? bin<Kind::And>(std::move(a), std::move(b)) : bin<Kind::Or>(std::move(a), std::move(b));
  };
  std::vector<Case> cases;
  // AND binds tighter than OR, so the grouping would hold without parentheses, yet the rewrite
  // writes them whenever the parent is a different operator.
  cases.push_back({"ALL under OR keeps its parentheses", transforms::clean_like_all_markers,
                   bin<Kind::Or>(like(col("a"), patterns(), "ALL"), col("b")),
                   bin<Kind::Or>(paren(chain(Kind::And)), col("b"))});
  // The parent is the same operator as the chain, so the chain can stand bare.
  cases.push_back({"ALL under AND needs none", transforms::clean_like_all_markers,
                   bin<Kind::And>(like(col("a"), patterns(), "ALL"), col("b")), bin<Kind::And>(chain(Kind::And), col("b"))});
  // Without parentheses, a LIKE 'x%' OR a LIKE 'y%' AND b would tie b to the second pattern only.
  // The list is also wrapped in an extra parenthesis node here, which the rewrite has to look
  // through.
  cases.push_back({"ANY under AND is parenthesised", transforms::clean_like_all_markers,
                   bin<Kind::And>(like(col("a"), paren(patterns()), "ANY"), col("b")),
                   bin<Kind::And>(paren(chain(Kind::Or)), col("b"))});
  // One pattern needs no chain: the result is a plain LIKE on the pattern itself, with the
  // quantifier gone.
  cases.push_back({"ALL of one pattern", transforms::clean_like_all_markers,
                   where_of(like(col("a"), tuple(list(str("x%"))), "ALL")), where_of(like(col("a"), str("x%")))});
  // With no pattern there is nothing to build a chain from, so the node keeps its quantifier and
  // its empty list.
  cases.push_back({"ANY of an empty list is left alone", transforms::clean_like_all_markers,
                   like(col("a"), tuple({}), "ANY"), like(col("a"), tuple({}), "ANY")});
  cases.push_back({"the quantifier is matched exactly", transforms::clean_like_all_markers,
                   like(col("a"), patterns(), "any"), like(col("a"), patterns(), "any")});
  // Each half keeps the ILIKE kind, and at the root there is no parent operator that would call
  // for parentheses.
  cases.push_back({"ILIKE ANY stays ILIKE", transforms::clean_like_all_markers,
                   like(col("a"), patterns(), "ANY", Kind::ILike),
                   bin<Kind::Or>(like(col("a"), str("x%"), std::nullopt, Kind::ILike),
                                 like(col("a"), str("y%"), std::nullopt, Kind::ILike))});
  run(cases);
}

TEST(PassClosures, NullOrderingForMySqlReachesEveryOrderByList) {
  // Returns the Select and not an Expression, so that the same query can be used as a statement or
  // placed inside a subquery.
  auto ordered_by = [](std::vector<Ordered> items) {
    Select s = select_a_from_t();
    OrderBy ob;
    ob.expressions = std::move(items);
    s.order_by = std::move(ob);
    return s;
  };
  auto is_null = [](Expression e, bool negated) {
    IsNull n;
    n.this_ = std::move(e);
    n.not_ = negated;
    return Expression::make<Kind::IsNull>(std::move(n));
  };
  // SELECT a FROM t ordered by x alone. An empty nulls_first stands for no NULLS clause at all,
  // which is different from false, NULLS LAST.
  auto items = [&](bool desc, std::optional<bool> nulls_first) {
    std::vector<Ordered> v;
    v.push_back(ordered(col("x"), desc, nulls_first));
    return v;
  };
  // The emulated order is a null test first and then x without a NULLS clause. In MySQL x IS NULL
  // is 0 for a value and 1 for NULL, so sorting it ascending puts the NULLs last; x IS NOT NULL
  // gives 0 for NULL and puts them first.
  auto with_key = [&](bool desc, bool negated) {
    std::vector<Ordered> v;
    v.push_back(ordered(is_null(col("x"), negated)));
    v.push_back(ordered(col("x"), desc));
    return v;
  };
  // This walk also needs the target dialect, so the lambda fixes it to MySQL to fit WalkFn.
  const WalkFn mysql = [](Expression e) { return dialects::walk_apply_order_flag(std::move(e), DialectType::MySQL); };
  auto scalar_subquery = [](Select inner) {
    Subquery sq;
    sq.this_ = select_node(std::move(inner));
    return where_of(bin<Kind::Eq>(col("id"), Expression::make<Kind::Subquery>(std::move(sq))));
  };
  // 1 + row_number() OVER (ORDER BY ...). The list lies directly in the window's over, not in a
  // select's OrderBy, so the walk has to visit it separately.
  auto window = [](std::vector<Ordered> order) {
    WindowFunction w;
    w.this_ = call("row_number");
    w.over.order_by = std::move(order);
    return project(bin<Kind::Add>(num("1"), Expression::make<Kind::WindowFunction>(std::move(w))));
  };
  std::vector<Case> cases;
  cases.push_back({"NULLS LAST gets x IS NULL in front", mysql, select_node(ordered_by(items(false, false))),
                   select_node(ordered_by(with_key(false, false)))});
  // The added key itself sorts ascending; DESC stays on x alone.
  cases.push_back({"DESC NULLS FIRST gets x IS NOT NULL in front", mysql, select_node(ordered_by(items(true, true))),
                   select_node(ordered_by(with_key(true, true)))});
  // MySQL already sorts NULLs first in ascending order, so dropping the clause keeps the order and
  // no extra key is needed.
  cases.push_back({"NULLS FIRST only loses the clause", mysql, select_node(ordered_by(items(false, true))),
                   select_node(ordered_by(items(false, std::nullopt)))});
  cases.push_back({"a subquery deep in a condition", mysql, scalar_subquery(ordered_by(items(false, false))),
                   scalar_subquery(ordered_by(with_key(false, false)))});
  cases.push_back({"a window inside an expression", mysql, window(items(false, false)), window(with_key(false, false))});
  run(cases);
}

TEST(PassClosures, DateArrayJoinForSnowflake) {
  auto day = [] {
    Interval iv;
    iv.this_ = num("1");
    IntervalUnitSpec::Simple unit;
    unit.unit = IntervalUnit::Day;
    iv.unit = IntervalUnitSpec(unit);
    return Expression::make<Kind::Interval>(std::move(iv));
  };
  auto unnest_of = [](Expression series) {
    UnnestFunc u;
    u.this_ = std::move(series);
    return Expression::make<Kind::Unnest>(std::move(u));
  };
  // SELECT d, other FROM t JOIN UNNEST(GENERATE_DATE_ARRAY(...)) AS d. The series arguments are
  // left to the caller so that a case can omit the interval.
  auto query = [&](std::vector<Expression> series_args) {
    Select s = Select{}.column(col("d")).column(col("other")).from_(table("t"));
    Join j;
    j.this_ = alias(unnest_of(call("GENERATE_DATE_ARRAY", std::move(series_args))), "d");
    s.joins.push_back(std::move(j));
    return s;
  };
  // The join disappears: the series becomes FROM t, LATERAL FLATTEN(INPUT =>
  // ARRAY_GENERATE_RANGE(...)), which yields day offsets, and the select list turns each offset
  // back into a date.
  auto rewritten = [&] {
    Select s = Select{}.from_(table("t"));
    NamedArgument input;
    input.name = ident("INPUT");
    // The upper bound of ARRAY_GENERATE_RANGE is exclusive, hence the + 1. From 1 to 3 January
    // DATEDIFF gives 2, the range runs from 0 up to but not including 3, and the offsets 0, 1 and
    // 2 cover both end dates.
    input.value = call("ARRAY_GENERATE_RANGE",
                       list(num("0"), bin<Kind::Add>(call("DATEDIFF", list(col("DAY"), col("s"), col("e"))), num("1"))));
    input.separator = NamedArgSeparator::DArrow;
    Alias flat;
    flat.this_ = call("FLATTEN", list(Expression::make<Kind::NamedArgument>(std::move(input))));
    flat.alias = ident("_t0");
    // FLATTEN's columns are aliased by position. The fifth, the value, takes the name d, so that d
    // in the select list refers to the day offset.
    for (const char* n : {"seq", "key", "path", "index", "d", "this"}) flat.column_aliases.push_back(ident(n));
    Lateral lateral;
    lateral.this_ = Expression::make<Kind::Alias>(std::move(flat));
    // The lateral is appended to the FROM list and not to the joins, so the expected select has no
    // join left.
    s.from->expressions.push_back(Expression::make<Kind::Lateral>(std::move(lateral)));
    // Offset 2 from 1 January gives 3 January. The outer alias d keeps the name of the output
    // column, which would otherwise be lost with the bare column reference.
    s.expressions.push_back(alias(call("DATEADD", list(col("DAY"), cast_to(col("d"), DataType(DataType::Int{})),
                                                       cast_to(col("s"), DataType(DataType::Date{})))),
                                  "d"));
    s.expressions.push_back(col("other"));
    return s;
  };
  std::vector<Case> cases;
  cases.push_back({"JOIN UNNEST(GENERATE_DATE_ARRAY(s, e, INTERVAL 1 DAY)) AS d",
                   dialects::walk_rewrite_date_functions_for_snowflake, select_node(query(list(col("s"), col("e"), day()))),
                   select_node(rewritten())});
  // Without the interval the whole statement stays as it was, with both the join and the select
  // list untouched.
  cases.push_back({"two arguments: no join matches", dialects::walk_rewrite_date_functions_for_snowflake,
                   select_node(query(list(col("s"), col("e")))), select_node(query(list(col("s"), col("e"))))});
  run(cases);
}

TEST(PassClosures, LateralFlattenCapturesTheFirstInput) {
  // INPUT is deliberately the second argument, behind a 0, so the walk has to find it by its name
  // and not by its position.
  auto flatten_lateral = [](Expression input) {
    NamedArgument arg;
    arg.name = ident("INPUT");
    arg.value = std::move(input);
    Lateral l;
    l.this_ = call("FLATTEN", list(num("0"), Expression::make<Kind::NamedArgument>(std::move(arg))));
    return Expression::make<Kind::Lateral>(std::move(l));
  };
  std::optional<Expression> captured;
  // Both laterals are arguments of one call. The capture is an out parameter that the first one
  // fills, and the second must not overwrite it.
  auto out = transforms::walk_rewrite_lateral(
      project(call("f", list(flatten_lateral(col("first")), flatten_lateral(col("second"))))), captured);
  ASSERT_TRUE(out);
  ASSERT_TRUE(captured);
  EXPECT_EQ(*captured, col("first"));
  const auto& args = out->get<Kind::Select>().expressions.at(0).get<Kind::Function>().args;
  // Capturing only the first input does not limit the rewrite: both laterals must now hold an IFF
  // call and carry the six column names.
  for (const Expression& a : args) {
    const Lateral& l = a.get<Kind::Lateral>();
    EXPECT_EQ(l.this_.get<Kind::Function>().name, "IFF");
    EXPECT_EQ(l.column_aliases, (std::vector<std::string>{"SEQ", "KEY", "PATH", "INDEX", "VALUE", "THIS"}));
  }
  // A lateral over anything but FLATTEN is left alone and captures nothing.
  std::optional<Expression> none;
  Lateral other;
  other.this_ = call("g", list(col("x")));
  const Expression plain = Expression::make<Kind::Lateral>(std::move(other));
  // The walk consumes its argument, so it is given a clone and plain remains for the comparison.
  auto same = transforms::walk_rewrite_lateral(plain.clone(), none);
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, plain);
  EXPECT_FALSE(none);
}

TEST(PassClosures, ScheduleRunsTheBuiltWalks) {
  // The registry rows of the closures are built, and the schedule's steps reach them.
  for (PassId id : {PassId::CountToCountBig, PassId::CurrentTimeToLocaltime, PassId::SnowflakeRepeat,
                    PassId::SnowflakeRandom, PassId::SnowflakeGenerators, PassId::TsqlIsnullJson, PassId::TsqlOwnJsonQuery,
                    PassId::RemapDuckdbTypeKind, PassId::TimestamptzForSqlite, PassId::DateFunctionsForSnowflake,
                    PassId::CleanLikeAllMarkers, PassId::NullOrdering})
    EXPECT_FALSE(pass_info(id).pending) << pass_name(id);
  // Running one pass through the schedule for a dialect pair must give the same tree as calling
  // its walk directly in the first test.
  auto out = run_pass(PassId::CountToCountBig, project(count_of(std::nullopt, true)), {DialectType::MySQL, DialectType::TSQL});
  ASSERT_TRUE(out);
  EXPECT_EQ(debug_string(*out), debug_string(project(count_big(list(star())))));
}

}  // namespace
}  // namespace vernatic
