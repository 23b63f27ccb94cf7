// DuckDB's rewrites of random values, sequences and row generators, and the SQL templates some
// of them are written as.
#include <utility>

#include "sql/pipeline/kit/engine_bridge.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/duckdb.hpp"
#include "sql/pipeline/transforms/duckdb_rules.hpp"
#include "sql/pipeline/transforms/snowflake.hpp"
#include "sql/pipeline/transforms/spark.hpp"
#include "sql/worker.hpp"

namespace vernatic::duckdb {

// Writes the expression with a default-constructed config, because the text is pasted into SQL
// templates rather than shown as final output. Failed generation yields an empty string, so
// callers always get text and never an error.
std::string expression_sql(const Expression& e) {
  auto text = pipeline::generate_with_config(std::make_shared<const GeneratorConfig>(), e);
  return text ? std::move(*text) : std::string();
}

// Returns the SQL text of a generator argument and a flag that tells whether that text is a random
// draw or a seed. RAND() gives "RANDOM()" with true, while RAND(42) gives "42" with false. An
// expression that is no random function at all counts as the seed itself. zipf needs the flag,
// since a seed must be hashed before it can serve as a fraction; randstr hashes either kind and
// takes the text alone.
std::pair<std::string, bool> random_source_sql(const Expression& g) {
  if (g.is(Kind::Random)) return {"RANDOM()", true};
  if (const Rand* r = g.get_if<Kind::Rand>()) {
    if (!r->seed) return {"RANDOM()", true};
    return {expression_sql(*r->seed), false};
  }
  if (const Function* f = g.get_if<Kind::Function>(); f && xform::upper(f->name) == "RANDOM") {
    if (f->args.empty()) return {"RANDOM()", true};
    return {expression_sql(f->args[0]), false};
  }
  return {expression_sql(g), false};
}

// ---- FLATTEN and the higher-order functions (Snowflake and Spark sources)

namespace {

// A list's subscripts drive the rows; with OUTER the series has at least one step, and past the
// end LIST_EXTRACT reads NULL.
#define QL_FLATTEN_ROWS(input, last, guard)                                                                 \
  "SELECT CAST(NULL AS TEXT) AS key, " guard("'[' || (_g.i - 1) || ']'") " AS path, " guard("_g.i - 1")   \
  " AS \"index\", LIST_EXTRACT(_s.x, _g.i) AS value, _s.x AS this FROM (SELECT " input                     \
  " AS x) AS _s, GENERATE_SERIES(1, " last ") AS _g(i)"
#define QL_PLAIN(e) e
// For the OUTER spellings, where the series runs to at least 1. An empty list still gives one row
// with i = 1, and without this test that row would show path '[0]' and index 0. The CASE has no
// ELSE, so both become NULL, also when the list is NULL and the comparison is not true.
#define QL_IN_RANGE(e) "CASE WHEN _g.i <= LEN(_s.x) THEN " e " END"

// Filled by position. The first two spellings read the input as it stands and the last two cast it
// to JSON[]; within each pair the plain form comes first and the OUTER form second. Series steps
// start at 1 but the path and index columns start at 0, so step 1 gives '[0]' and 0.
constexpr snowflake::FlattenSpelling kFlatten{
    QL_FLATTEN_ROWS("__flatten_input", "LEN(_s.x)", QL_PLAIN),
    QL_FLATTEN_ROWS("__flatten_input", "GREATEST(LEN(_s.x), 1)", QL_IN_RANGE),
    QL_FLATTEN_ROWS("CAST(__flatten_input AS JSON[])", "LEN(_s.x)", QL_PLAIN),
    QL_FLATTEN_ROWS("CAST(__flatten_input AS JSON[])", "GREATEST(LEN(_s.x), 1)", QL_IN_RANGE),
};

#undef QL_FLATTEN_ROWS
#undef QL_PLAIN
#undef QL_IN_RANGE

}  // namespace

// There are three outcomes: an error is passed on, a built lateral replaces the node, and an empty
// result means no rewrite applied, so the node goes back as it came.
Result<Expression> flatten_rule(Expression node) {
  auto built = snowflake::flatten_as_lateral(node, kFlatten);
  if (!built) return unexpected(std::move(built).error());
  if (*built) return std::move(**built);
  return node;
}

namespace rules {
namespace {

using namespace xform;

std::size_t argc(const Function& f) { return f.args.size(); }

// (ABS(HASH(e)) % 1000000) / 1000000.0: a repeatable fraction in [0, 1) for a seed.
Expression hash_uniform_value(Expression e) {
  Expression hashed = unary_func<Kind::Abs>(call("HASH", args_of(std::move(e))));
  // A hash of 1234567 leaves the remainder 234567 and gives 0.234567. The largest result is
  // 0.999999, so scaling and flooring it can't reach the upper end.
  return binary<Kind::Div>(paren(binary<Kind::Mod>(std::move(hashed), int_lit(1000000))), num_lit("1000000.0"));
}

bool unseeded_random(const Expression& g) {
  if (g.is(Kind::Random)) return true;
  if (const Rand* r = g.get_if<Kind::Rand>()) return !r->seed;
  const Function* f = g.get_if<Kind::Function>();
  return f && upper(f->name) == "RANDOM";
}

Expression uniform(Function&& f) {
  if (argc(f) != 3) return unchanged(std::move(f));
  Expression& g = f.args[2];
  Expression u = unseeded_random(g) ? call("RANDOM") : hash_uniform_value(std::move(g));
  Expression lo = std::move(f.args[0]);
  // The + 1 makes the upper bound inclusive once the value is floored. For bounds 1 and 10 the
  // span is 10, so a draw of 0 gives 1 and a draw of 0.999999 gives 10. The low bound is needed
  // twice, so it is cloned here before the next line moves it.
  Expression span = paren(binary<Kind::Add>(binary<Kind::Sub>(std::move(f.args[1]), lo.clone()), int_lit(1)));
  Expression value = binary<Kind::Add>(std::move(lo), binary<Kind::Mul>(std::move(u), std::move(span)));
  return cast_node(call("FLOOR", args_of(std::move(value))), bigint_type());
}

Expression normal(Function&& f) {
  if (argc(f) != 3) return unchanged(std::move(f));
  Expression& g = f.args[2];
  std::optional<Expression> seed;
  if (g.is(Kind::Random)) {
  } else if (Rand* r = g.get_if<Kind::Rand>()) {
    if (r->seed) seed = std::move(*r->seed);
  } else if (Function* rf = g.get_if<Kind::Function>(); rf && upper(rf->name) == "RANDOM") {
    seed = rf->args.size() == 1 ? std::move(rf->args[0]) : int_lit(0);
  } else {
    seed = std::move(g);
  }
  Expression u1 = call("RANDOM");
  Expression u2 = call("RANDOM");
  // Box-Muller needs two independent fractions. With a seed, the second one hashes seed + 1;
  // hashing the same value twice would tie the radius to the angle. The clone has to be taken
  // before the seed is moved into u1.
  if (seed) {
    u2 = hash_uniform_value(binary<Kind::Add>(seed->clone(), int_lit(1)));
    u1 = hash_uniform_value(std::move(*seed));
  }
  // A fraction can be exactly 0, which has no logarithm. The lower limit of 1e-10 avoids that and
  // caps the radius at about 6.79 standard deviations.
  Expression floor = varargs<Kind::Greatest>(args_of(std::move(u1), num_lit("1e-10")));
  Expression radius = call("SQRT", args_of(binary<Kind::Mul>(normalise::neg_node(int_lit(2)), call("LN", args_of(std::move(floor))))));
  Expression angle = call("COS", args_of(binary<Kind::Mul>(binary<Kind::Mul>(int_lit(2), call("PI")), std::move(u2))));
  Expression spread = paren(binary<Kind::Mul>(binary<Kind::Mul>(std::move(f.args[1]), std::move(radius)), std::move(angle)));
  return binary<Kind::Add>(std::move(f.args[0]), std::move(spread));
}

// Puts the values into the {} slots from left to right. Inserted text is not scanned again, so a
// {} inside a user's expression is not taken for a slot. Once the values run out, further {} pairs
// are copied as they are.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  auto next = values.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' && next != values.end()) {
      out += *next++;
      ++i;
    } else {
      out.push_back(pattern[i]);
    }
  }
  return out;
}

Result<Expression> zipf(Function&& f) {
  if (argc(f) != 3) return unchanged(std::move(f));
  const std::string s_sql = expression_sql(f.args[0]);
  const std::string n_sql = expression_sql(f.args[1]);
  const auto [src, random] = random_source_sql(f.args[2]);
  const std::string rand_sql =
      random ? fill("SELECT {} AS r", {src}) : fill("SELECT (ABS(HASH({})) % 1000000) / 1000000.0 AS r", {src});
  // Inverts the cumulative distribution: the answer is the smallest i whose running share of the
  // weights reaches the draw. With exponent 1 and 3 elements the weights are 1, 0.5 and 0.333, the
  // shares about 0.545, 0.818 and 1, so a draw of 0.6 gives 2. RANGE leaves out its end, hence the
  // + 1. The values must follow the order of the slots: draw, exponent, count.
  return parse_template_sql(fill(
      "WITH rand AS ({}), weights AS (SELECT i, 1.0 / POWER(i, {}) AS w FROM RANGE(1, {} + 1) AS t(i)), cdf AS "
      "(SELECT i, SUM(w) OVER (ORDER BY i NULLS FIRST) / SUM(w) OVER () AS p FROM weights) SELECT MIN(i) FROM cdf "
      "WHERE p >= (SELECT r FROM rand)",
      {rand_sql, s_sql, n_sql}));
}

Result<Expression> randstr(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  const std::string len_sql = expression_sql(f.args[0]);
  const std::string src = random_source_sql(f.args[1]).first;
  // Adding the row number i to the source gives each character its own hash, so a fixed seed
  // yields a repeatable string without repeating one character throughout.
  const std::string value_sql = fill("(ABS(HASH(i + {})) % 1000) / 1000.0", {src});
  // The fraction picks one of 62 characters, and the leading 1 is there because SUBSTRING counts
  // from 1. A fraction of 0.5 gives 31 and so position 32, 'V'; the largest, 0.999, gives position
  // 62, 'z'.
  return parse_template_sql(fill(
      "SELECT LISTAGG(SUBSTRING('0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz', 1 + "
      "CAST(FLOOR(random_value * 62) AS INT), 1), '') FROM (SELECT {} AS random_value FROM RANGE({}) AS t(i))",
      {value_sql, len_sql}));
}

// Numbers the rows from 0 and wraps at Mod. Only a literal first argument of 1 selects the signed
// form, in which values from Half upwards have Mod subtracted. With 256 and 128, row 201 has the
// value 200, which becomes -56 when signed; row 257 starts again at 0.
template <const char* Mod, const char* Half>
Expression seq(Function&& f) {
  const CompactText* first = f.args.empty() ? nullptr : number_text(f.args[0]);
  const bool sign = first && *first == "1";
  WindowFunction w;
  w.this_ = call("ROW_NUMBER");
  Ordered o;
  o.this_ = int_lit(1);
  o.nulls_first = true;
  w.over.order_by.push_back(std::move(o));
  Expression rn = Expression::make<Kind::WindowFunction>(std::move(w));
  Expression m = binary<Kind::Mod>(paren(binary<Kind::Sub>(std::move(rn), int_lit(1))), num_lit(Mod));
  if (!sign) return m;
  Expression wrapped = binary<Kind::Sub>(m.clone(), num_lit(Mod));
  Expression high = binary<Kind::Gte>(m.clone(), num_lit(Half));
  return paren(case_node(std::nullopt, when_of(std::move(high), std::move(wrapped)), std::move(m)));
}
// Named arrays, because a string literal can't be a template argument. The moduli stay text since
// the largest, 2 to the power 64, doesn't fit a 64-bit integer.
constexpr char kMod1[] = "256", kHalf1[] = "128", kMod2[] = "65536", kHalf2[] = "32768";
constexpr char kMod4[] = "4294967296", kHalf4[] = "2147483648";
constexpr char kMod8[] = "18446744073709551616", kHalf8[] = "9223372036854775808";

// The name is matched in any letter case, and the last match wins if it is repeated. The pointer
// refers into f, so callers clone the value instead of keeping it; null means there is no such
// argument.
const Expression* row_count(const Function& f) {
  const Expression* rows = nullptr;
  for (const Expression& a : f.args)
    if (const NamedArgument* n = a.get_if<Kind::NamedArgument>(); n && upper(n->name.name) == "ROWCOUNT")
      rows = &n->value;
  return rows;
}

Expression generator(Function&& f) {
  const Expression* rows = row_count(f);
  if (!rows) return unchanged(std::move(f));
  return call("RANGE", args_of(rows->clone()));
}

// Drops the TABLE wrapper and keeps its argument. A GENERATOR still inside is turned into RANGE
// here, so the result is the same whether or not the inner call was rewritten earlier.
Expression table(Function&& f) {
  if (argc(f) != 1) return unchanged(std::move(f));
  if (const Function* inner = f.args[0].get_if<Kind::Function>(); inner && upper(inner->name) == "GENERATOR")
    if (const Expression* rows = row_count(*inner)) return call("RANGE", args_of(rows->clone()));
  return std::move(f.args[0]);
}

// Makes the start explicit: RANGE(5) becomes RANGE(0, 5). Calls with any other number of arguments
// already say more and stay as they are.
template <const char* Name>
Expression from_zero(Function&& f) {
  if (argc(f) != 1) return unchanged(std::move(f));
  return call(Name, args_of(int_lit(0), std::move(f.args[0])));
}
constexpr char kRange[] = "RANGE", kSeries[] = "GENERATE_SERIES";

// Gives a rewrite that cannot fail the Result signature that the table's rows share.
template <Expression (*F)(Function&&)>
Result<Expression> lift(Function&& f) {
  return F(std::move(f));
}

// ---- Higher-order functions with lambdas (Spark's names and argument orders)

bool is_lambda(const Expression& e) { return e.is(Kind::Lambda); }

// TRANSFORM(a, (x, i) -> ...): Spark's index counts from 0, LIST_TRANSFORM's from 1.
Result<Expression> transform_list(Function&& f) {
  if (argc(f) != 2 || !is_lambda(f.args[1])) return unchanged(std::move(f));
  auto fn = spark::index_from_one(spark::untyped_lambda(std::move(f.args[1])));
  if (!fn) return unexpected(std::move(fn).error());
  return call("LIST_TRANSFORM", args_of(std::move(f.args[0]), std::move(*fn)));
}

// AGGREGATE(a, start, merge[, finish]): LIST_REDUCE takes the start last, and the finish is
// applied to what it gives. DuckDB's own REDUCE(a, merge[, start]) has its lambda second.
Result<Expression> reduce_list(Function&& f) {
  const std::size_t n = argc(f);
  if ((n != 3 && n != 4) || !is_lambda(f.args[2]) || is_lambda(f.args[1])) return unchanged(std::move(f));
  Expression reduced = call("LIST_REDUCE", args_of(std::move(f.args[0]), spark::untyped_lambda(std::move(f.args[2])),
                                                   std::move(f.args[1])));
  if (n == 3) return reduced;
  Expression finish = spark::untyped_lambda(std::move(f.args[3]));
  LambdaExpr* l = finish.get_if<Kind::Lambda>();
  if (!l || l->parameters.size() != 1) return unchanged(std::move(f));
  // The finish lambda is not called; its body is used with the parameter replaced by the
  // reduction. A finish of s -> s * 10 becomes the LIST_REDUCE call times 10.
  return spark::replace_parameter(std::move(l->body), l->parameters[0].name, reduced);
}

// EXISTS(a, x -> p) and FORALL(a, x -> p) by the count of elements that pass, or fail, the test;
// where none decides it, an element whose test is NULL makes the answer NULL, as a NULL array does.
template <bool All>
Result<Expression> any_or_all(Function&& f) {
  if (argc(f) != 2 || !is_lambda(f.args[1])) return unchanged(std::move(f));
  Expression fn = spark::untyped_lambda(std::move(f.args[1]));
  // Cloned before the body is negated below, so one lambda finds the deciding elements and the
  // other those whose test is NULL.
  Expression unknown = fn.clone();
  LambdaExpr& l = fn.get<Kind::Lambda>();
  LambdaExpr& u = unknown.get<Kind::Lambda>();
  IsNull test;
  test.this_ = paren(std::move(u.body));
  u.body = Expression::make<Kind::IsNull>(std::move(test));
  if (All) l.body = not_node(paren(std::move(l.body)));
  auto count = [](Expression a, Expression test) {
    return call("LENGTH", args_of(call("LIST_FILTER", args_of(std::move(a), std::move(test)))));
  };
  Expression deciding = binary<Kind::Gt>(count(f.args[0].clone(), std::move(fn)), int_lit(0));
  Expression none_unknown = binary<Kind::Eq>(count(std::move(f.args[0]), std::move(unknown)), int_lit(0));
  std::vector<std::pair<Expression, Expression>> whens;
  // The deciding test must come first, since one clear element settles the answer whatever the
  // NULLs say. EXISTS over [2, NULL] with x > 1 is TRUE, but over [1, NULL] neither branch matches
  // and the result is NULL. An empty list has both counts at 0, giving FALSE for EXISTS and TRUE
  // for FORALL.
  whens.emplace_back(std::move(deciding), normalise::bool_node(!All));
  whens.emplace_back(std::move(none_unknown), normalise::bool_node(All));
  return case_node(std::nullopt, std::move(whens), std::nullopt);
}

constexpr FallibleRow kRows[] = {
    {"UNIFORM", lift<uniform>},
    {"NORMAL", lift<normal>},
    {"ZIPF", zipf},
    {"RANDSTR", randstr},
    {"SEQ1", lift<seq<kMod1, kHalf1>>},
    {"SEQ2", lift<seq<kMod2, kHalf2>>},
    {"SEQ4", lift<seq<kMod4, kHalf4>>},
    {"SEQ8", lift<seq<kMod8, kHalf8>>},
    {"GENERATOR", lift<generator>},
    {"TABLE", lift<table>},
    {"RANGE", lift<from_zero<kRange>>},
    {"GENERATE_SERIES", lift<from_zero<kSeries>>},
    // Higher-order functions with lambdas.
    {"TRANSFORM", transform_list},
    {"AGGREGATE", reduce_list},
    {"REDUCE", reduce_list},
    {"EXISTS", any_or_all<false>},
    {"FORALL", any_or_all<true>},
};

}  // namespace

// The span views a constant array with static storage, so it stays valid for the whole run.
std::span<const FallibleRow> generator_rows() { return kRows; }

}  // namespace rules
}  // namespace vernatic::duckdb
