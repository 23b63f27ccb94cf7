// Rows of the later name table for the names the first match hands on: strings, arrays, schema,
// version and clock, date parts, names and truncation.
#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "sql/ast/date_time_fields.hpp"
#include "sql/ast/kind_info.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/pipeline/kit/builders.hpp"
#include "sql/pipeline/kit/date_parts.hpp"
#include "sql/pipeline/kit/readers.hpp"
#include "sql/pipeline/kit/shared_nodes.hpp"
#include "sql/pipeline/kit/template_formats.hpp"
#include "sql/pipeline/kit/templates.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/normalise/bigquery_calls.hpp"
#include "sql/pipeline/normalise/builder_dispatch.hpp"
#include "sql/pipeline/normalise/double_values.hpp"
#include "sql/pipeline/normalise/name_helpers.hpp"
#include "sql/pipeline/normalise/query_date_columns.hpp"

namespace vernatic::normalise {
namespace {

using namespace sets;
using DT = DataType;

constexpr DialectSet kTrinoTargets = kTrinoFamily;

Expression varchar_cast(Expression x) { return cast_node(std::move(x), DataType(DT::VarChar{})); }
Expression coalesce_of(Expression x, Expression y) {
  VarArgFunc c;
  c.expressions.push_back(std::move(x));
  c.expressions.push_back(std::move(y));
  return Expression::make<Kind::Coalesce>(std::move(c));
}
Expression is_null(Expression x) {
  IsNull n;
  n.this_ = std::move(x);
  return Expression::make<Kind::IsNull>(std::move(n));
}
// The call under its name as written, rebuilt over the given arguments.
Outcome as_written(Expression& node, std::vector<Expression> args) {
  const std::string name = fn_of(node).name;
  return Outcome::done(call(name, std::move(args)));
}
// The call itself with only its name replaced.
Outcome new_name(Expression& node, std::string_view name) {
  fn_of(node).name = std::string(name);
  return Outcome::done(std::move(node));
}

// ---- strings

Outcome concat_rule(Expression& node, const Pair& pair) {
  if (argc(node) == 2) {
    if (!pair.to(kPostgreSQL) || !pair.from(DialectSet::of(D::MySQL, D::ClickHouse))) return Outcome::decline();
    DPipe p;
    p.this_ = take_arg(node, 0);
    p.expression = take_arg(node, 1);
    return Outcome::done(Expression::make<Kind::DPipe>(std::move(p)));
  }
  if (argc(node) != 1) return Outcome::decline();
  // One argument: CONCAT gives NULL for NULL in some dialects and '' in others.
  Expression a = take_arg(node, 0);
  if (pair.to(kSparkPair)) return Outcome::done(call("CONCAT", args_of(coalesce_of(std::move(a), str_lit("")))));
  if (pair.to(kTrinoTargets)) return Outcome::done(varchar_cast(std::move(a)));
  if (pair.to(DialectSet::of(D::TSQL))) return Outcome::done(std::move(a));
  return Outcome::done(call("CONCAT", args_of(std::move(a))));
}

// The length in characters, as the target spells it (MySQL's LENGTH counts bytes); T-SQL's LEN
// leaves out trailing blanks.
Outcome len_rule(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || pair.to(DialectSet::of(D::TSQL))) return Outcome::decline();
  Expression a = take_arg(node, 0);
  if (pair.to(kSparkPair) && !is_string_literal(a)) a = varchar_cast(std::move(a));
  // LEN reads a number as its text; RTRIM of a column whose type is unknown takes text only there.
  if (pair.from(kTsqlFamily) && a.is(Kind::Column) && pair.to(kTextCallsTakeTextOnly)) {
    if (pair.to(kDuckDB)) {
      a = cast_node(std::move(a), DataType(DataType::Text{}));
    } else {
      DPipe text;
      text.this_ = std::move(a);
      text.expression = str_lit("");
      a = Expression::make<Kind::DPipe>(std::move(text));
    }
  }
  if (pair.from(kTsqlFamily) && !pair.to(kTsqlFamily)) a = call("RTRIM", args_of(std::move(a)));
  UnaryFunc length;
  length.this_ = std::move(a);
  return Outcome::done(Expression::make<Kind::Length>(std::move(length)));
}

// T-SQL's reader hands CEILING on as a call; every other target reads it as CEIL's node, so it
// becomes that node and the target writes its own spelling.
Outcome ceiling_rule(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || pair.to(kTsqlFamily)) return Outcome::decline();
  CeilFunc c;
  c.this_ = take_arg(node, 0);
  return Outcome::done(Expression::make<Kind::Ceil>(std::move(c)));
}

Outcome substring_index(Expression& node, const Pair& pair) {
  if (pair.to(kClickHouse)) return as_written(node, std::move(fn_of(node).args));
  return renamed(node, "SUBSTRING_INDEX");
}

// These sources' FLATTEN joins an array's arrays into one, as DuckDB's does; DuckDB's rules read
// a FLATTEN by name as Snowflake's, whose rows are the elements.
Outcome array_flatten_rule(Expression& node, const Pair& pair) {
  constexpr DialectSet kJoinsArrays = kSparkPair | kTrinoFamily | DialectSet::of(D::ClickHouse);
  if (argc(node) != 1 || !pair.from(kJoinsArrays) || !pair.to(kDuckDB)) return Outcome::decline();
  UnaryFunc u;
  u.this_ = take_arg(node, 0);
  return Outcome::done(Expression::make<Kind::ArrayFlatten>(std::move(u)));
}

Outcome isnull_rule(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || !pair.from(kMySQL) || !pair.to(kMySQL)) return Outcome::decline();
  return Outcome::done(paren(is_null(take_arg(node, 0))));
}

// SQLite's RANDOM() is a signed 64-bit integer; the other engines draw a fraction in [0, 1), which
// the emulation spreads over the same range.
Outcome sqlite_random(Expression& node, const Pair& pair) {
  if (argc(node) != 0 || !pair.from(kSQLite) || pair.to(kIntegerRandom))
    return Outcome::decline();
  return Outcome::done(random_bigint_expression());
}

Outcome right_rule(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  if (std::optional<Expression> kept = left_right_negative_count(node, true, pair.source, pair.target))
    return Outcome::done(std::move(*kept));
  // SQLite has no RIGHT; its SUBSTRING takes the start the count gives, clipped or from the end.
  if (pair.to(DialectSet::of(D::Hive, D::SQLite) | kTrinoFamily)) {
    Expression length = call("LENGTH", args_of(copy_arg(node, 0)));
    Expression start = binary<Kind::Sub>(std::move(length), paren(binary<Kind::Sub>(take_arg(node, 1), int_lit(1))));
    return Outcome::done(call("SUBSTRING", args_of(take_arg(node, 0), std::move(start))));
  }
  if (pair.to(kSparkPair) && pair.from(kTsqlFamily))
    return Outcome::done(call("RIGHT", args_of(varchar_cast(take_arg(node, 0)), take_arg(node, 1))));
  return Outcome::decline();
}

// LOCATE(needle, haystack, start): the position found from start, in haystack's count; 0 when
// not found.
Outcome locate_rule(Expression& node, const Pair& pair) {
  if (argc(node) != 3) return Outcome::decline();
  const bool trino = pair.to(kTrinoTargets);
  if (!trino && !pair.to(kDuckDB)) return Outcome::decline();
  const Expression& a = arg(node, 0);
  const Expression& b = arg(node, 1);
  const Expression& c = arg(node, 2);
  auto p = [&] { return call("STRPOS", args_of(call("SUBSTRING", args_of(deep_copy(b), deep_copy(c))), deep_copy(a))); };
  Expression e = binary<Kind::Sub>(binary<Kind::Add>(p(), deep_copy(c)), int_lit(1));
  Expression not_found = binary<Kind::Eq>(p(), int_lit(0));
  if (trino) return Outcome::done(call("IF", args_of(std::move(not_found), int_lit(0), std::move(e))));
  return Outcome::done(case_node(std::nullopt, when_of(std::move(not_found), int_lit(0)), std::move(e)));
}

Outcome starts_with(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  if (pair.to(DialectSet::of(D::PostgreSQL, D::Trino, D::Presto, D::Redshift))) return renamed(node, "STARTS_WITH");
  if (pair.to(kSparkPair)) return renamed(node, "STARTSWITH");
  return as_written(node, std::move(fn_of(node).args));
}

Outcome strpos_rule(Expression& node, const Pair& pair) {
  if (argc(node) != 3 || !pair.to(DialectSet::of(D::BigQuery, D::Oracle, D::Teradata))) return Outcome::decline();
  return Outcome::done(call("INSTR", args_of(take_arg(node, 0), take_arg(node, 1), int_lit(1), take_arg(node, 2))));
}

// T-SQL's REPLICATE of a negative count is NULL; REPEAT's is ''.
Outcome replicate_rule(Expression& node, const Pair& pair) {
  if (argc(node) != 2 || pair.to(kTsqlFamily)) return Outcome::decline();
  if (!pair.from(kTsqlFamily)) return renamed(node, "REPEAT");
  // A count the text writes as a number is known now.
  if (const CompactText* n = number_text(arg(node, 1))) {
    if (n->view().empty() || n->view().front() != '-') return renamed(node, "REPEAT");
    return Outcome::done(null_node());
  }
  if (transforms::unrepeatable(arg(node, 1))) return Outcome::decline();
  Expression negative = binary<Kind::Lt>(copy_arg(node, 1), int_lit(0));
  Expression repeated = call("REPEAT", std::move(fn_of(node).args));
  return Outcome::done(case_node(std::nullopt, when_of(std::move(negative), null_node()), std::move(repeated)));
}

Expression trim_node(Expression& node, TrimPosition position) {
  TrimFunc t;
  t.this_ = take_arg(node, 0);
  t.characters = take_arg(node, 1);
  t.position = position;
  t.sql_standard_syntax = true;
  t.position_explicit = true;
  return Expression::make<Kind::Trim>(std::move(t));
}

// Targets that write calls in small letters but read TRIM(s) as their trimming form, which they
// write in capitals: a plain TRIM(s) call is given that form, so that the text reads back as written.
constexpr DialectSet kTrimWordReaders = DialectSet::of(D::DataFusion);

Expression plain_trim_node(Expression& node) {
  TrimFunc t;
  t.this_ = take_arg(node, 0);
  t.position = TrimPosition::Both;
  t.sql_standard_syntax = false;
  t.position_explicit = false;
  return Expression::make<Kind::Trim>(std::move(t));
}

// LTRIM(s, chars) and RTRIM(s, chars); TRIM(s, chars) with `call` (SQLite's form). MySQL's LTRIM
// and RTRIM take no characters and its TRIM takes them after a position word. Spark reads TRIM(a, b)
// characters first, and Hive, Databricks, ClickHouse and DataFusion write the call as TRIM node forms:
// those get the position-word form, which every reader takes the same way.
template <TrimPosition P, bool call = false>
Outcome trim_side(Expression& node, const Pair& pair) {
  if constexpr (call) {
    if (argc(node) == 1 && pair.to(kTrimWordReaders)) return Outcome::done(plain_trim_node(node));
  }
  if (argc(node) != 2) return Outcome::decline();
  if (trim_characters_differ(fn_of(node).args[1], pair.source, pair.target))
    return Outcome::done(unexpected(trim_characters_refused(pair.source, pair.target)));
  constexpr DialectSet kStandard = DialectSet::of(D::Hive, D::Spark, D::ClickHouse, D::Databricks, D::MySQL);
  const DialectSet standard = call ? kStandard | DialectSet::of(D::DataFusion) : kStandard;
  if (!pair.to(standard)) return Outcome::decline();
  return Outcome::done(trim_node(node, P));
}

bool shows_double_at(const Expression& x, DialectType d, int depth);

// A math function's result, where the dialect's math_results fact says its type: the trigonometric
// functions, PI and RANDOM give a double; SQRT, EXP, LN, LOG and POWER a double too, or (ExactOfExact) an
// exact number of an exact argument and a double of integer literals or doubles. Nothing for another node.
std::optional<bool> math_shows_double(const Expression& e, DialectType d, int depth) {
  const MathResults results = dialect_semantics(d).math_results;
  if (results == MathResults::Unstated) return std::nullopt;
  switch (e.kind()) {
    case Kind::Random:
    case Kind::Rand:
    case Kind::Pi:
    case Kind::Radians:
    case Kind::Degrees:
    case Kind::Sin:
    case Kind::Cos:
    case Kind::Tan:
    case Kind::Asin:
    case Kind::Acos:
    case Kind::Atan:
    case Kind::Atan2:
    case Kind::Cbrt: return true;
    default: break;
  }
  std::vector<const Expression*> args;
  if (const UnaryFunc* u = e.get_if<Kind::Sqrt>()) args.push_back(&u->this_);
  else if (const UnaryFunc* x = e.get_if<Kind::Exp>()) args.push_back(&x->this_);
  else if (const UnaryFunc* l = e.get_if<Kind::Ln>()) args.push_back(&l->this_);
  else if (const LogFunc* g = e.get_if<Kind::Log>()) {
    // PostgreSQL's LOG to a base is numeric alone.
    if (g->base && results == MathResults::ExactOfExact) return false;
    args.push_back(&g->this_);
  } else if (const BinaryFunc* p = e.get_if<Kind::Power>()) {
    args.push_back(&p->this_);
    args.push_back(&p->expression);
  } else if (const Function* f = e.get_if<Kind::Function>()) {
    // The calls that reach here by name.
    static constexpr std::array<std::string_view, 7> kDoubles{"COT", "RANDOM", "RAND", "PI", "CBRT", "DEGREES", "RADIANS"};
    static constexpr std::array<std::string_view, 4> kOfArguments{"POWER", "SQRT", "EXP", "LN"};
    const auto named = [&f](std::string_view n) { return iequals(f->name, n); };
    if (std::any_of(kDoubles.begin(), kDoubles.end(), named)) return true;
    if (std::none_of(kOfArguments.begin(), kOfArguments.end(), named)) return std::nullopt;
    for (const Expression& a : f->args) args.push_back(&a);
  } else {
    return std::nullopt;
  }
  if (results == MathResults::Double) return true;
  for (const Expression* a : args) {
    const Expression* v = a;
    while (const UnaryOp* neg = v->get_if<Kind::Neg>()) v = &neg->this_;
    const CompactText* n = number_text(*v);
    const bool whole = n && n->find_first_of(".eE") == std::string::npos;
    if (!whole && !shows_double_at(*a, d, depth + 1)) return false;
  }
  return true;
}

// Whether `d` reads x as a double by its text: a cast to a floating type, a literal with an
// exponent where such a literal is a double, arithmetic with such an operand, a CASE whose results
// are such (or NULL). Past a depth no input of sense reaches it answers no, as for an unknown type.
bool shows_double_at(const Expression& x, DialectType d, int depth) {
  if (depth > 64) return false;
  // A sign or parentheses keep the operand's type.
  const Expression* e = &x;
  for (;;) {
    if (const UnaryOp* neg = e->get_if<Kind::Neg>()) e = &neg->this_;
    else if (const Paren* p = e->get_if<Kind::Paren>()) e = &p->this_;
    else break;
  }
  // A conversion call to a floating type, as ClickHouse and Oracle spell one (a call form writes the cast later).
  if (const Function* f = e->get_if<Kind::Function>()) {
    for (std::string_view name : {"toFloat64", "toFloat32", "toFloat64OrZero", "toFloat32OrZero", "toFloat64OrNull",
                                  "toFloat32OrNull", "TO_BINARY_DOUBLE", "TO_BINARY_FLOAT"})
      if (iequals(f->name, name)) return true;
  }
  // A column the text created of a floating type.
  if (const Column* column = e->get_if<Kind::Column>()) return created_fraction_column(column->name.name.view()).value_or(false);
  const Cast* c = e->get_if<Kind::Cast>();
  if (!c) c = e->get_if<Kind::TryCast>();
  if (!c) c = e->get_if<Kind::SafeCast>();
  if (c) {
    if (c->to.is<DT::Double>() || c->to.is<DT::Float>()) return true;
    // A floating type a source's transform keeps under its own name (BigQuery's FLOAT64).
    const auto* custom = c->to.get_if<DT::Custom>();
    if (!custom) return false;
    for (std::string_view name : {"float64", "float32", "float8", "float4", "binary_double", "binary_float"})
      if (iequals(custom->name, name)) return true;
    return false;
  }
  if (const std::optional<bool> math = math_shows_double(*e, d, depth)) return *math;
  // A value that is one of its operands' (a magnitude, a choice, a pick, another row's, an aggregate
  // of the column's own type) is a double where that operand is; a choice among a double and
  // exact numbers is a double in every engine that types it.
  const auto held = [d, depth](const Expression& v) { return shows_double_at(v, d, depth + 1); };
  if (const UnaryFunc* u = e->get_if<Kind::Abs>()) return held(u->this_);
  if (const FloorFunc* f = e->get_if<Kind::Floor>(); f && !f->scale && !f->to) return held(f->this_);
  if (const CeilFunc* f = e->get_if<Kind::Ceil>(); f && !f->decimals && !f->to) return held(f->this_);
  if (const WindowFunction* w = e->get_if<Kind::WindowFunction>()) return held(w->this_);
  for (Kind k : {Kind::Sum, Kind::Avg, Kind::Max, Kind::Min})
    if (e->is(k)) return held(e->get_as<AggFunc>()->this_);
  if (const LeadLagFunc* l = e->is(Kind::Lag) ? e->get_if<Kind::Lag>() : e->get_if<Kind::Lead>()) return held(l->this_);
  if (const ValueFunc* v = e->is(Kind::FirstValue) ? e->get_if<Kind::FirstValue>() : e->get_if<Kind::LastValue>())
    return held(v->this_);
  for (Kind k : {Kind::Coalesce, Kind::Greatest, Kind::Least})
    if (e->is(k)) return std::ranges::any_of(e->get_as<VarArgFunc>()->expressions, held);
  for (Kind k : {Kind::IfNull, Kind::Nvl})
    if (e->is(k)) return held(e->get_as<BinaryFunc>()->this_) || held(e->get_as<BinaryFunc>()->expression);
  if (const BinaryFunc* n = e->get_if<Kind::NullIf>()) return held(n->this_);
  if (const Function* f = e->get_if<Kind::Function>()) {
    for (std::string_view name : {"COALESCE", "IFNULL", "NVL", "GREATEST", "LEAST"})
      if (iequals(f->name, name)) return std::ranges::any_of(f->args, held);
    for (std::string_view name : {"NULLIF", "ABS", "MAX", "MIN", "SUM", "AVG", "LAG", "LEAD", "FIRST_VALUE", "LAST_VALUE"})
      if (iequals(f->name, name) && !f->args.empty()) return held(f->args.front());
  }
  // ROUND keeps its operand's type: of a double, a double (a nested ROUND breaks its ties as the inner one).
  if (const Function* f = e->get_if<Kind::Function>(); f && iequals(f->name, "ROUND") && !f->args.empty())
    return shows_double_at(f->args[0], d, depth + 1);
  const BinaryOp* op = e->is(Kind::Add)   ? e->get_if<Kind::Add>()
                       : e->is(Kind::Sub) ? e->get_if<Kind::Sub>()
                       : e->is(Kind::Mul) ? e->get_if<Kind::Mul>()
                       : e->is(Kind::Div) ? e->get_if<Kind::Div>()
                                          : nullptr;
  if (op && e->is(Kind::Div) && dialect_semantics(d).quotient_is_double) return true;
  if (op) return shows_double_at(op->left, d, depth + 1) || shows_double_at(op->right, d, depth + 1);
  if (const Case* c = e->get_if<Kind::Case>()) {
    bool any = false;
    for (const auto& [when, then] : c->whens) {
      if (then.is(Kind::Null)) continue;
      if (!shows_double_at(then, d, depth + 1)) return false;
      any = true;
    }
    if (c->else_ && !c->else_->is(Kind::Null)) {
      if (!shows_double_at(*c->else_, d, depth + 1)) return false;
      any = true;
    }
    return any;
  }
  const CompactText* text = number_text(*e);
  if (text && kFractionLiteralDouble.has(d) && text->find_first_of(".eE") != std::string::npos) return true;
  return text && dialect_semantics(d).exponent_literal == ExponentLiteral::Double &&
         text->find_first_of("eE") != std::string::npos;
}

}  // namespace

bool rounds_as_double(const Expression& x, DialectType d) { return shows_double_at(x, d, 0); }

namespace {

// The calls whose value is an exact number whatever their arguments: counts, lengths, positions,
// ranks and the parts EXTRACT takes. Any other call may give a double of a double.
constexpr Kind kExactCalls[] = {
    Kind::Count, Kind::CountIf, Kind::Length, Kind::ByteLength, Kind::ArrayLength, Kind::JsonArrayLength,
    Kind::Position, Kind::StrPosition, Kind::Extract, Kind::DateDiff, Kind::RowNumber, Kind::Rank,
    Kind::DenseRank, Kind::Ntile,
};
constexpr std::string_view kExactCallNames[] = {
    "COUNT", "LENGTH", "CHAR_LENGTH", "CHARACTER_LENGTH", "OCTET_LENGTH", "BIT_LENGTH", "STRPOS", "POSITION",
    "INSTR", "LOCATE", "ASCII", "ORD", "ROW_NUMBER", "RANK", "DENSE_RANK", "NTILE", "ARRAY_LENGTH", "CARDINALITY",
    "DATEDIFF", "TIMESTAMPDIFF", "FIND_IN_SET",
};

bool is_call_kind(Kind k) {
  const KindGroup g = kind_range(k).group;
  return g == KindGroup::FunctionCalls || g == KindGroup::Functions || g == KindGroup::MoreFunctions;
}

bool may_be_double_at(const Expression& x, DialectType d, bool columns, int depth) {
  if (depth > 64) return false;
  if (rounds_as_double(x, d)) return true;
  if (x.is(Kind::Column)) return columns;
  if (const UnaryOp* neg = x.get_if<Kind::Neg>()) return may_be_double_at(neg->this_, d, columns, depth + 1);
  if (const Paren* p = x.get_if<Kind::Paren>()) return may_be_double_at(p->this_, d, columns, depth + 1);
  if (const BinaryOp* op = x.get_as<BinaryOp>()) {
    if (!x.is(Kind::Add) && !x.is(Kind::Sub) && !x.is(Kind::Mul) && !x.is(Kind::Div) && !x.is(Kind::Mod)) return false;
    return may_be_double_at(op->left, d, columns, depth + 1) || may_be_double_at(op->right, d, columns, depth + 1);
  }
  if (const Case* c = x.get_if<Kind::Case>()) {
    for (const auto& [when, then] : c->whens)
      if (may_be_double_at(then, d, columns, depth + 1)) return true;
    return c->else_ && may_be_double_at(*c->else_, d, columns, depth + 1);
  }
  // A scalar subquery's value is of a type the text does not show.
  if (x.is(Kind::Subquery)) return true;
  if (!is_call_kind(x.kind())) return false;
  if (std::find(std::begin(kExactCalls), std::end(kExactCalls), x.kind()) != std::end(kExactCalls)) return false;
  if (const Function* f = x.get_if<Kind::Function>())
    return std::none_of(std::begin(kExactCallNames), std::end(kExactCallNames),
                        [f](std::string_view n) { return iequals(f->name, n); });
  return true;
}

}  // namespace

bool may_be_double(const Expression& x, DialectType d, bool columns) { return may_be_double_at(x, d, columns, 0); }

namespace {

// The integer types a cast of a double can name, in their own spellings too (BigQuery's INT64,
// ClickHouse's Int32, MySQL's SIGNED and UNSIGNED reach the casts' step under the source's names).
bool is_cast_integer_type(const DataType& t) {
  if (t.is<DT::TinyInt>() || t.is<DT::SmallInt>() || t.is<DT::Int>() || t.is<DT::BigInt>()) return true;
  const auto* custom = t.get_if<DT::Custom>();
  if (!custom) return false;
  for (std::string_view name : {"int", "integer", "smallint", "bigint", "tinyint", "int2", "int4", "int8", "int16",
                                "int32", "int64", "signed", "unsigned"})
    if (iequals(custom->name, name)) return true;
  return false;
}

// CAST(x AS INT) of a double x, written so that the target takes the whole number the source's
// cast takes: a tie (x - FLOOR(x) is one half, exactly, for a double) is given its neighbour as
// the source's cast breaks ties; any other x is left to the target's cast where that rounds, and
// rounded first where it cuts the fraction (a ROUND of no tie is the nearest whole number
// everywhere).
// The source's reading of an operand the target reads as a double: a double's, or an exact
// number's where only the target's literal makes it a double (2.5e0 from PostgreSQL to MariaDB),
// when no other step writes that cast the source's way.
// How `d`'s cast takes an AVG, and a quotient it keeps the fraction of, whatever the operands' types
// (a dialect whose quotient of integers is a double reads one as such); Unstated where not known.
RoundTies average_cast_reading(DialectType d) {
  const DialectSemantics& s = dialect_semantics(d);
  return s.average_is_double ? s.double_integer_cast : s.decimal_integer_cast;
}
RoundTies quotient_cast_reading(DialectType d) {
  const DialectSemantics& s = dialect_semantics(d);
  if (s.integer_division != IntegerDivision::Exact) return RoundTies::Unstated;
  return s.exact_quotient_is_double ? s.double_integer_cast : s.decimal_integer_cast;
}

// The source's reading of a value that has a fraction by what computes it: an AVG, a quotient the
// source keeps the fraction of, or arithmetic over one; nothing for any other.
std::optional<RoundTies> computed_fraction_reading(const Expression& x, DialectType source, DialectType target,
                                                   int depth = 0) {
  if (depth > 64) return std::nullopt;
  const Expression* e = &x;
  while (true) {
    if (const Paren* p = e->get_if<Kind::Paren>()) e = &p->this_;
    else if (const UnaryOp* n = e->get_if<Kind::Neg>()) e = &n->this_;
    else break;
  }
  RoundTies r = RoundTies::Unstated;
  if (e->is(Kind::Avg)) {
    // The target's AVG of the same argument is read its own way.
    r = average_cast_reading(source);
    return r != RoundTies::Unstated && r != average_cast_reading(target) ? std::optional<RoundTies>(r) : std::nullopt;
  }
  else if (e->is(Kind::Div)) r = quotient_cast_reading(source);
  if (r != RoundTies::Unstated) return r;
  if (!e->is(Kind::Add) && !e->is(Kind::Sub) && !e->is(Kind::Mul)) return std::nullopt;
  const BinaryOp& op = *e->get_as<BinaryOp>();
  if (auto left = computed_fraction_reading(op.left, source, target, depth + 1)) return left;
  return computed_fraction_reading(op.right, source, target, depth + 1);
}

// The target may read such a value as either kind of number: its ties are written the source's way
// unless both of the target's casts take them so.
bool computed_reading_differs(RoundTies from, DialectType target) {
  const DialectSemantics& to = dialect_semantics(target);
  return from != RoundTies::Unstated && to.double_integer_cast != RoundTies::Unstated &&
         (from != to.double_integer_cast || from != to.decimal_integer_cast);
}

std::optional<RoundTies> source_cast_reading(const Expression& x, DialectType source, DialectType target) {
  if (rounds_as_double(x, source)) return dialect_semantics(source).double_integer_cast;
  const DialectSemantics& from = dialect_semantics(source);
  const DialectSemantics& to = dialect_semantics(target);
  if (const std::optional<RoundTies> computed = computed_fraction_reading(x, source, target);
      computed && computed_reading_differs(*computed, target))
    return computed;
  if (!rounds_as_double(x, target)) return std::nullopt;
  if (from.decimal_integer_cast != to.decimal_integer_cast || from.decimal_integer_cast == to.double_integer_cast ||
      to.double_integer_cast == RoundTies::Unstated)
    return std::nullopt;
  return from.decimal_integer_cast;
}

}  // namespace

Expression double_as_cast_source(Expression x, RoundTies from, RoundTies to) {
  if (x.is(Kind::Add) || x.is(Kind::Sub) || x.is(Kind::Mul) || x.is(Kind::Div)) x = paren(std::move(x));
  auto floor_of = [](Expression v) { return call("FLOOR", args_of(std::move(v))); };
  if (from == RoundTies::TowardZero) {
    // The fraction cut, SIGN(x) * FLOOR(ABS(x)): a whole number, which the target's rounding cast keeps.
    UnaryFunc magnitude;
    magnitude.this_ = x.clone();
    return binary<Kind::Mul>(call("SIGN", args_of(std::move(x))),
                             floor_of(Expression::make<Kind::Abs>(std::move(magnitude))));
  }
  Expression tie = binary<Kind::Eq>(binary<Kind::Sub>(x.clone(), floor_of(x.clone())), num_lit("0.5"));
  // Of x = k + 0.5, the even one of k and k + 1 is twice the floor of (k + 1) / 2.
  Expression neighbour =
      from == RoundTies::ToEven
          ? binary<Kind::Mul>(int_lit(2),
                              floor_of(binary<Kind::Div>(paren(binary<Kind::Add>(x.clone(), num_lit("0.5"))), int_lit(2))))
          : binary<Kind::Add>(x.clone(), binary<Kind::Mul>(call("SIGN", args_of(x.clone())), num_lit("0.5")));
  Expression chosen = case_node(std::nullopt, when_of(std::move(tie), std::move(neighbour)), std::move(x));
  if (to == RoundTies::TowardZero) chosen = call("ROUND", args_of(std::move(chosen)));
  return chosen;
}

namespace {

Expression double_cast_as_source(Expression node, DialectType source, DialectType target) {
  Cast* c = node.get_if<Kind::Cast>();
  if (!c || c->format || c->default_ || !is_cast_integer_type(c->to)) return node;
  const std::optional<RoundTies> reading = source_cast_reading(c->this_, source, target);
  if (!reading || *reading == RoundTies::Unstated) return node;
  const RoundTies from = *reading;
  const RoundTies to = dialect_semantics(target).double_integer_cast;
  if (from == RoundTies::TowardZero && (to == RoundTies::TowardZero || to == RoundTies::Unstated)) return node;
  // A double on both sides whose casts break ties alike is left as written.
  if (from == to && rounds_as_double(c->this_, source) && rounds_as_double(c->this_, target)) return node;
  c->this_ = double_as_cast_source(std::move(c->this_), from, to);
  return node;
}

}  // namespace

bool double_casts_differ(DialectType source, DialectType target) {
  const RoundTies from = dialect_semantics(source).double_integer_cast;
  const RoundTies to = dialect_semantics(target).double_integer_cast;
  if (from != RoundTies::Unstated && to != RoundTies::Unstated && to != from) return true;
  const RoundTies average = average_cast_reading(source);
  if (source != target && ((average != average_cast_reading(target) && computed_reading_differs(average, target)) ||
                           computed_reading_differs(quotient_cast_reading(source), target)))
    return true;
  // An exact number's quotient the target divides as a double.
  const RoundTies exact = dialect_semantics(source).decimal_integer_cast;
  if (source != target && dialect_semantics(target).quotient_is_double && exact != RoundTies::Unstated &&
      to != RoundTies::Unstated && to != exact)
    return true;
  // An exponent literal the source reads exact and the target as a double.
  return dialect_semantics(source).exponent_literal == ExponentLiteral::Exact &&
         dialect_semantics(target).exponent_literal == ExponentLiteral::Double &&
         (exact == RoundTies::ToEven || exact == RoundTies::AwayFromZero) && to != RoundTies::Unstated && to != exact;
}

bool safe_cast_ties_differ(const Expression& x, DialectType source, RoundTies written) {
  const RoundTies from = dialect_semantics(source).double_integer_cast;
  return from != RoundTies::Unstated && from != written && rounds_as_double(x, source);
}

Expression double_as_safe_cast_source(Expression x, DialectType source, RoundTies written) {
  if (!safe_cast_ties_differ(x, source, written)) return x;
  return double_as_cast_source(std::move(x), dialect_semantics(source).double_integer_cast, written);
}

Result<Expression> walk_double_integer_casts(Expression statement, DialectType source, DialectType target) {
  return rewrite_walk(std::move(statement),
                      [=](Expression node) { return double_cast_as_source(std::move(node), source, target); });
}

namespace {

// The dividend's cast of a MySQL or DuckDB quotient as PostgreSQL gets it (CAST(a AS DOUBLE
// PRECISION) / NULLIF(b, 0)): the quotient is a double there, an exact number (MySQL) or a double
// rounded away from zero (DuckDB) in the source.
const Cast* carried_quotient_cast(const Expression& x, const Pair& pair) {
  if (!pair.from(DialectSet::of(D::MySQL, D::DuckDB)) || !pair.to(kPostgreSQL)) return nullptr;
  const BinaryOp* d = x.get_if<Kind::Div>();
  const Function* right = d ? d->right.get_if<Kind::Function>() : nullptr;
  if (!right || upper(right->name) != "NULLIF") return nullptr;
  const Cast* c = d->left.get_if<Kind::Cast>();
  return c && c->to.is<DT::Double>() ? c : nullptr;
}

// ROUND(x) where the source and the target break a tie (x.5) otherwise. A tie is the one case
// where ROUND moves x by exactly one half; the source's way is then written out: 2 * ROUND(x / 2)
// (x / 2 is never a tie) for the even neighbour, x + SIGN(x) * 0.5 away from zero.
// PostgreSQL's ROUND(x, d) takes a NUMERIC alone (round_digits_as_numeric casts a double to one).
constexpr DialectSet kNoDoubleRoundToPlaces = kPostgreSQL;

Outcome round_ties_as_source(Expression& node, const Pair& pair) {
  const RoundTies from = dialect_semantics(pair.source).double_round_ties;
  const RoundTies to = dialect_semantics(pair.target).double_round_ties;
  // A source whose exponent literal is exact rounds it as any exact number, away from zero.
  const bool exact_source = dialect_semantics(pair.source).exponent_literal == ExponentLiteral::Exact;
  // ROUND(x, 0) rounds to a whole number as ROUND(x) does.
  const bool zero_digits = argc(node) == 2 && number_text(arg(node, 1)) && number_text(arg(node, 1))->view() == "0";
  // To d places the same ties fall on x * 10^d (MariaDB rounds a double so, by its whole number).
  std::int64_t places = 0;
  if (argc(node) == 2 && !zero_digits) places = numeric_literal_sign_value(arg(node, 1)).value_or(0);
  const bool to_places = places >= 1 && places <= 15;
  if ((argc(node) != 1 && !zero_digits && !to_places) || (from == RoundTies::Unstated && !exact_source) ||
      to == RoundTies::Unstated)
    return Outcome::decline();
  const Expression& x = arg(node, 0);
  if (from == RoundTies::Unstated && rounds_as_double(x, pair.source)) return Outcome::decline();
  const Cast* quotient = carried_quotient_cast(x, pair);
  // A MySQL quotient is a double where the dividend was one already (the cast then wraps it).
  const bool even = from == RoundTies::ToEven &&
                    (quotient ? rounds_as_double(quotient->this_, pair.source) : rounds_as_double(x, pair.source));
  // Rounded to places through NUMERIC where the target has no ROUND of a double to places, a tie goes away from zero.
  const bool target_even = to == RoundTies::ToEven && (quotient || rounds_as_double(x, pair.target)) &&
                           !(to_places && pair.to(kNoDoubleRoundToPlaces));
  if (even == target_even) {
    // PostgreSQL's ROUND of a double takes no digits: ROUND(x, 0) of one is ROUND(x), which breaks
    // a tie as the source does, where a NUMERIC would take it away from zero.
    if (!zero_digits || !target_even || !pair.to(kNoDoubleRoundToPlaces)) return Outcome::decline();
    fn_of(node).args.pop_back();
    return Outcome::done(std::move(node));
  }
  // The digits go: PostgreSQL has no ROUND of a double to digits.
  if (zero_digits) fn_of(node).args.pop_back();
  auto round_of = [](Expression v) { return call("ROUND", args_of(std::move(v))); };
  const std::string scale = to_places ? "1" + std::string(static_cast<std::size_t>(places), '0') : std::string();
  Expression y = x.clone();
  if (to_places) {
    if (y.is(Kind::Add) || y.is(Kind::Sub) || y.is(Kind::Mul) || y.is(Kind::Div)) y = paren(std::move(y));
    y = binary<Kind::Mul>(std::move(y), num_lit(scale));
  }
  UnaryFunc distance;
  distance.this_ = binary<Kind::Sub>(y.clone(), round_of(y.clone()));
  Expression tie = binary<Kind::Eq>(Expression::make<Kind::Abs>(std::move(distance)), num_lit("0.5"));
  Expression tie_value =
      even ? binary<Kind::Mul>(int_lit(2), round_of(binary<Kind::Div>(y.clone(), int_lit(2))))
           : binary<Kind::Add>(y.clone(), binary<Kind::Mul>(call("SIGN", args_of(y.clone())), num_lit("0.5")));
  if (!to_places)
    return Outcome::done(case_node(std::nullopt, when_of(std::move(tie), std::move(tie_value)), std::move(node)));
  Expression whole = case_node(std::nullopt, when_of(std::move(tie), std::move(tie_value)), round_of(std::move(y)));
  return Outcome::done(binary<Kind::Div>(std::move(whole), num_lit(scale + ".0")));
}

// SQLite's printf cuts a number with a fraction to its integer for %d and %i; DuckDB's refuses
// one. Each such argument is cut first; a format that is no literal is left as written.
Outcome printf_integer_conversions(Expression& node, const Pair& pair) {
  if (!pair.from(kSQLite) || !pair.to(kDuckDB) || argc(node) < 2) return Outcome::decline();
  const CompactText* format = string_text(arg(node, 0));
  if (!format) return Outcome::decline();
  const std::string_view f = format->view();
  std::size_t next = 1;
  bool changed = false;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    if (++i < f.size() && f[i] == '%') continue;
    while (i < f.size() && std::string_view("-+ 0#,!").find(f[i]) != std::string_view::npos) ++i;
    // A width or precision of * takes an argument of its own.
    for (int part = 0; part < 2; ++part) {
      if (part == 1) {
        if (i >= f.size() || f[i] != '.') break;
        ++i;
      }
      if (i < f.size() && f[i] == '*') {
        ++next;
        ++i;
      }
      while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i;
    }
    while (i < f.size() && f[i] == 'l') ++i;
    if (i >= f.size() || next >= argc(node)) break;
    if (f[i] == 'd' || f[i] == 'i') {
      Expression& a = arg(node, next);
      const CompactText* n = number_text(a);
      const bool done_already = a.is(Kind::Cast) && call_named(a.get<Kind::Cast>().this_, "TRUNC");
      if (!done_already && (!n || n->find_first_of(".eE") != std::string::npos)) {
        a = cast_node(call("TRUNC", args_of(std::move(a))), DataType(DT::BigInt{}));
        changed = true;
      }
    }
    ++next;
  }
  return changed ? Outcome::done(std::move(node)) : Outcome::decline();
}

// ROUND(x, -k) to tens, hundreds, ... where the target's ROUND takes no negative digits: the
// whole number nearest x / 10^k, times 10^k. Digits that are no literal are left as written.
Outcome round_to_tens(Expression& node, const Pair& pair) {
  if (argc(node) != 2 || !pair.to(kRoundNoNegativeDigits) || pair.from(kRoundNoNegativeDigits)) return Outcome::decline();
  const std::optional<std::int64_t> digits = numeric_literal_sign_value(arg(node, 1));
  if (!digits || *digits >= 0) return Outcome::decline();
  if (*digits < -18) return Outcome::done(unexpected(Error::unsupported("ROUND to more than 18 places before the point", dialect_name(pair.target))));
  const std::string scale = "1" + std::string(static_cast<std::size_t>(-*digits), '0');
  Expression x = take_arg(node, 0);
  if (!x.is(Kind::Column) && !x.is(Kind::Literal) && !x.is(Kind::Function)) x = paren(std::move(x));
  Expression rounded = call("ROUND", args_of(binary<Kind::Div>(std::move(x), num_lit(scale + ".0"))));
  return Outcome::done(binary<Kind::Mul>(std::move(rounded), num_lit(scale)));
}

// ROUND(a / b, d) of an exact quotient, as PostgreSQL and DuckDB get it (a / NULLIF(b, 0), the
// dividend cast to a double for PostgreSQL). PostgreSQL rounds no double to digits: it divides
// in NUMERIC. DuckDB's double lands beside a tie of the exact quotient (0.575 is 0.57499...):
// a few more places first bring the tie back (0.5750) before ROUND, which breaks it away from
// zero as the source does. A dividend that is a double already is left as written.
Outcome round_digits_of_exact_quotient(Expression& node, const Pair& pair) {
  if (argc(node) != 2 || !pair.from(kExactQuotient) || !pair.to(kPostgreSQL | kDuckDB)) return Outcome::decline();
  Expression& x = arg(node, 0);
  BinaryOp* d = x.get_if<Kind::Div>();
  const Function* right = d ? d->right.get_if<Kind::Function>() : nullptr;
  if (!right || upper(right->name) != "NULLIF") return Outcome::decline();
  // A divisor that is a double makes the quotient one, whatever the dividend.
  if (!right->args.empty() && rounds_as_double(right->args[0], pair.target)) return Outcome::decline();
  if (pair.to(kPostgreSQL)) {
    Cast* c = d->left.get_if<Kind::Cast>();
    if (!c || !c->to.is<DT::Double>() || rounds_as_double(c->this_, pair.source)) return Outcome::decline();
    c->to = DataType(DT::Decimal{});
    return Outcome::done(std::move(node));
  }
  const std::optional<std::int64_t> digits = numeric_literal_sign_value(arg(node, 1));
  // A tie of whole numbers or tens is a double exactly; past 30 places DECIMAL(38, _) holds too little.
  if (!digits || *digits < 1 || *digits > 30 || rounds_as_double(d->left, pair.source)) return Outcome::decline();
  DT::Decimal places{38u, static_cast<std::uint32_t>(std::max<std::int64_t>(4, *digits + 1))};
  Expression quotient = std::move(x);
  x = cast_node(std::move(quotient), DataType(std::move(places)));
  return Outcome::done(std::move(node));
}

// A source whose ROUND breaks every tie away from zero (an exact number's and a double's), into a
// target whose ROUND takes a double's tie to the even neighbour and an exact number's away: a value
// that may be a double there (a column of no known type) is rounded as an exact number, which holds
// a double's value as it prints. To a whole number alone, where a tie is exact in a double.
constexpr DialectSet kExactRoundsAway = DialectSet::of(D::MySQL, D::PostgreSQL);
Outcome round_ties_away_as_exact(Expression& node, const Pair& pair) {
  if (!pair.to(kExactRoundsAway) || dialect_semantics(pair.source).double_round_ties != RoundTies::AwayFromZero ||
      dialect_semantics(pair.target).double_round_ties != RoundTies::ToEven)
    return Outcome::decline();
  if (argc(node) != 1 && (argc(node) != 2 || numeric_literal_sign_value(arg(node, 1)) != 0)) return Outcome::decline();
  Expression& x = arg(node, 0);
  if (!may_be_double(x, pair.target, true) || rounds_as_double(x, pair.target)) return Outcome::decline();
  if (const Cast* c = x.get_if<Kind::Cast>(); c && c->to.is<DT::Decimal>()) return Outcome::decline();
  Expression value = std::move(x);
  x = cast_node(std::move(value), DataType(DT::Decimal{65, 30}));
  return Outcome::done(std::move(node));
}

// PostgreSQL rounds no double to digits: its ROUND(x, d) takes a NUMERIC. A value that may be a
// double there is rounded as a NUMERIC, which holds a double's value as it prints.
Outcome round_digits_as_numeric(Expression& node, const Pair& pair) {
  if (argc(node) != 2 || !pair.to(kNoDoubleRoundToPlaces) || pair.from(kPostgresPair)) return Outcome::decline();
  Expression& x = arg(node, 0);
  if (!may_be_double(x, pair.target, true)) return Outcome::decline();
  Expression value = std::move(x);
  x = cast_node(std::move(value), DataType(DT::Decimal{}));
  return Outcome::done(std::move(node));
}

// LPAD and RPAD with an empty pad and a constant length: PostgreSQL cuts or keeps the text, MySQL
// gives NULL where the text would need padding, DuckDB fails there.
Outcome empty_pad_as_source(Expression& node, const Pair& pair) {
  static constexpr DialectSet kKeeps = DialectSet::of(D::PostgreSQL);
  static constexpr DialectSet kNull = DialectSet::of(D::MySQL);
  static constexpr DialectSet kFails = DialectSet::of(D::DuckDB);
  if (argc(node) != 3 || pair.source == pair.target) return Outcome::decline();
  const CompactText* fill = string_text(arg(node, 2));
  const std::optional<std::int64_t> n = numeric_literal_sign_value(arg(node, 1));
  if (!fill || !fill->empty() || !n || *n < 0) return Outcome::decline();
  const bool keeps = pair.from(kKeeps) && pair.to(kNull | kFails);
  const bool null = pair.from(kNull) && pair.to(kKeeps | kFails | kSQLite);
  if (!keeps && !null) return Outcome::decline();
  Expression s = take_arg(node, 0);
  Expression long_enough = binary<Kind::Gte>(char_length_of(s), int_lit(*n));
  Expression cut = call("SUBSTRING", args_of(std::move(s), int_lit(1), int_lit(*n)));
  if (keeps) return Outcome::done(std::move(cut));
  return Outcome::done(case_node(std::nullopt, when_of(std::move(long_enough), std::move(cut)), std::nullopt));
}

Outcome string_rule(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || !pair.from(kSparkPair)) return Outcome::decline();
  DataType to = pair.to(kHiveFamily) ? custom_type("STRING") : DataType(DT::Text{});
  return Outcome::done(cast_node(take_arg(node, 0), std::move(to)));
}

Outcome str_to_map(Expression& node, const Pair& pair) {
  if (argc(node) == 0 || !pair.to(kTrinoTargets)) return Outcome::decline();
  return renamed(node, "SPLIT_TO_MAP");
}

Outcome editdist3(Expression& node, const Pair& pair) {
  if (argc(node) != 2 || !pair.to(kSparkPair)) return Outcome::decline();
  return renamed(node, "LEVENSHTEIN");
}

// Whether letters outside the codes could be (part of) a template word: each word starts with one
// of these letters, in either case. Other letters are literal text in a template as in STRFTIME.
bool leaves_template_letters(std::string_view codes) {
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == '%') {
      ++i;
      continue;
    }
    const char c = static_cast<char>(codes[i] >= 'a' && codes[i] <= 'z' ? codes[i] - 32 : codes[i]);
    if (std::string_view("ABCDFHIJMOPQRSTUWY").find(c) != std::string_view::npos) return true;
  }
  return false;
}

// Letters a STRFTIME format writes as themselves.
bool has_literal_letters(std::string_view codes) {
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == '%') ++i;
    else if ((codes[i] >= 'a' && codes[i] <= 'z') || (codes[i] >= 'A' && codes[i] <= 'Z')) return true;
  }
  return false;
}

Outcome to_char_rule(Expression& node, const Pair& pair) {
  if (argc(node) == 2 && pair.to(kDuckDB) && !pair.from(kDuckDB)) {
    // DuckDB's STRFTIME gets the template's words as its codes; a word it has no code for (IW, D,
    // DDD, Day, Q, FM...) would be written as text, or half of it read as another word.
    const CompactText* f = string_text(arg(node, 1));
    if (!f || f->find('%') != std::string::npos) return Outcome::decline();
    auto refusal = [&] {
      return Outcome::done(Result<Expression>(
          unexpected(Error::unsupported("TO_CHAR of the format '" + std::string(*f) + "'", dialect_name(pair.target)))));
    };
    const std::string codes = duckdb::format_tokens_to_strftime(*f);
    if (leaves_template_letters(codes)) return refusal();
    if (!pair.from(kTemplateNameCase)) return Outcome::decline();
    // JAN or jan where STRFTIME writes Jan: the whole text upper- or lower-cased, when nothing else
    // in it has a letter case to lose.
    const auto names = duckdb::names_in_strftime_case(*f);
    if (!names || (names->second != duckdb::NameCase::AsWritten && has_literal_letters(codes))) return refusal();
    if (names->second == duckdb::NameCase::AsWritten) return Outcome::decline();
    fn_of(node).args[1] = str_lit(names->first);
    return Outcome::done(call(names->second == duckdb::NameCase::Upper ? "UPPER" : "LOWER", args_of(std::move(node))));
  }
  if (argc(node) != 1 || !pair.to(DialectSet::of(D::Doris))) return Outcome::decline();
  return Outcome::done(cast_node(take_arg(node, 0), custom_type("STRING")));
}

// ---- arrays and lists

// An ARRAY[...] literal written as the ARRAY constructor, other arguments as they are.
Expression as_constructor(Expression x) {
  ::vernatic::Array* a = x.get_if<Kind::Array>();
  if (!a) return x;
  ArrayConstructor c;
  c.expressions = std::move(a->expressions);
  return Expression::make<Kind::ArrayFunc>(std::move(c));
}

Outcome list_sort(Expression& node, const Pair& pair) {
  if (argc(node) == 0) return Outcome::decline();
  if (pair.to(kDuckDB)) return renamed(node, "LIST_SORT");
  if (pair.to(kTrinoPair)) return renamed(node, "ARRAY_SORT");
  return renamed(node, "SORT_ARRAY");
}

// Snowflake writes NULL elements as empty texts and gives NULL for a NULL separator.
Outcome array_to_string(Expression& node, const Pair& pair) {
  // Snowflake writes a NULL element as the empty text, which PostgreSQL's third argument says.
  if (argc(node) == 2 && pair.from(kSnowflake) && pair.to(kPostgreSQL))
    return Outcome::done(call("ARRAY_TO_STRING", args_of(take_arg(node, 0), take_arg(node, 1), str_lit(""))));
  if (argc(node) == 2 && pair.from(kSnowflake) && pair.to(kDuckDB)) {
    Expression body = coalesce_of(cast_node(ident_node("x"), DataType(DT::Text{})), str_lit(""));
    Expression texts = call("LIST_TRANSFORM", args_of(take_arg(node, 0), lambda1("x", std::move(body))));
    Expression sep = take_arg(node, 1);
    Expression test = is_null(deep_copy(sep));
    return Outcome::done(case_node(std::nullopt, when_of(std::move(test), null_node()),
                                   call("ARRAY_TO_STRING", args_of(std::move(texts), std::move(sep)))));
  }
  if (argc(node) < 2) return Outcome::decline();
  if (pair.to(kTrinoPair)) return renamed(node, "ARRAY_JOIN");
  if (pair.to(DialectSet::of(D::TSQL))) return renamed(node, "STRING_AGG");
  return Outcome::decline();
}

const BooleanLiteral* boolean_of(const Expression& e) { return e.get_if<Kind::Boolean>(); }

// Snowflake's ARRAY_SORT(array, ascending, nulls_first) as DuckDB's list sorts.
Outcome snowflake_array_sort(Expression& node) {
  const std::size_t n = argc(node);
  Expression a = take_arg(node, 0);
  auto list_sort = [&](std::vector<Expression> rest) {
    std::vector<Expression> args = args_of(std::move(a));
    for (Expression& e : rest) args.push_back(std::move(e));
    return Outcome::done(call("LIST_SORT", std::move(args)));
  };
  if (n == 1) return list_sort({});
  const BooleanLiteral* b = boolean_of(arg(node, 1));
  if (n == 2) {
    if (!b) return list_sort(args_of(take_arg(node, 1)));
    if (b->value) return list_sort({});
    return list_sort(args_of(str_lit("DESC"), str_lit("NULLS FIRST")));
  }
  const BooleanLiteral* c = boolean_of(arg(node, 2));
  if (!b && !c) return list_sort(args_of(take_arg(node, 1), take_arg(node, 2)));
  if (c && c->value) {
    if (b) return list_sort(args_of(str_lit(b->value ? "ASC" : "DESC"), str_lit("NULLS FIRST")));
    return list_sort(args_of(take_arg(node, 1), str_lit("NULLS FIRST")));
  }
  if (!b) return list_sort(args_of(take_arg(node, 1)));
  if (!b->value) return Outcome::done(call("ARRAY_REVERSE_SORT", args_of(std::move(a))));
  return list_sort({});
}

Outcome array_sort(Expression& node, const Pair& pair) {
  if (argc(node) == 0) return Outcome::decline();
  if (pair.to(kHive)) return renamed_first(node, "SORT_ARRAY", 1);
  if (pair.to(kDuckDB)) return pair.from(kSnowflake) ? snowflake_array_sort(node) : renamed_first(node, "ARRAY_SORT", 1);
  return Outcome::decline();
}

Outcome list_has_any(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  if (pair.to(kPostgresPair))
    return Outcome::done(
        binary<Kind::ArrayOverlaps>(as_constructor(take_arg(node, 0)), as_constructor(take_arg(node, 1))));
  if (pair.to(kDuckDB)) return Outcome::done(binary<Kind::ArrayOverlaps>(take_arg(node, 0), take_arg(node, 1)));
  return renamed(node, "LIST_HAS_ANY");
}

// (a, b) -> CASE WHEN a < b THEN 1 WHEN a > b THEN -1 ELSE 0 END, over columns a and b.
Expression descending_comparator() {
  std::vector<std::pair<Expression, Expression>> whens;
  whens.emplace_back(binary<Kind::Lt>(column_node("a"), column_node("b")), num_lit("1"));
  whens.emplace_back(binary<Kind::Gt>(column_node("a"), column_node("b")), num_lit("-1"));
  LambdaExpr l;
  l.parameters.push_back(make_identifier("a"));
  l.parameters.push_back(make_identifier("b"));
  l.body = case_node(std::nullopt, std::move(whens), num_lit("0"));
  return Expression::make<Kind::Lambda>(std::move(l));
}

Outcome sort_array(Expression& node, const Pair& pair) {
  if (argc(node) == 1) {
    if (pair.to(kHiveFamily)) return Outcome::decline();
    return renamed(node, pair.to(kDuckDB) ? "LIST_SORT" : "ARRAY_SORT");
  }
  if (argc(node) != 2) return Outcome::decline();
  const BooleanLiteral* b = boolean_of(arg(node, 1));
  if (b && !b->value) {
    if (pair.to(kTrinoPair)) return Outcome::done(call("ARRAY_SORT", args_of(take_arg(node, 0), descending_comparator())));
    if (pair.to(kDuckDB)) return renamed_first(node, "ARRAY_REVERSE_SORT", 1);
    return Outcome::decline();
  }
  if (pair.to(kDuckDB)) return renamed_first(node, "LIST_SORT", 1);
  if (pair.to(kHive)) return Outcome::decline();
  return renamed_first(node, "ARRAY_SORT", 1);
}

Outcome array_contains(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  // Snowflake's ARRAY_CONTAINS takes the value first; the forms below read the array first.
  if (pair.from(kSnowflake) && !pair.to(kSnowflake) && !pair.to(kDuckDB) && upper(fn_of(node).name) == "ARRAY_CONTAINS")
    std::swap(arg(node, 0), arg(node, 1));
  if (upper(fn_of(node).name) == "ARRAY_CONTAINS" && pair.from(kSnowflake) && pair.to(kDuckDB)) {
    // A NULL value is found when the array holds a NULL element.
    const Expression& arr = arg(node, 1);
    Expression has_null = binary<Kind::Neq>(call("ARRAY_LENGTH", args_of(deep_copy(arr))),
                                            call("LIST_COUNT", args_of(deep_copy(arr))));
    BinaryFunc nullif;
    nullif.this_ = std::move(has_null);
    nullif.expression = bool_node(false);
    Expression test = is_null(copy_arg(node, 0));
    Expression found = call("ARRAY_CONTAINS", args_of(take_arg(node, 1), take_arg(node, 0)));
    return Outcome::done(case_node(std::nullopt, when_of(std::move(test), Expression::make<Kind::NullIf>(std::move(nullif))),
                                   std::move(found)));
  }
  if (pair.to(kPostgresPair)) {
    Expression arr = as_constructor(take_arg(node, 0));
    Expression x = take_arg(node, 1);
    Expression test = is_null(deep_copy(x));
    QuantifiedExpr any;
    any.this_ = std::move(x);
    any.subquery = std::move(arr);
    any.op = QuantifiedOp::Eq;
    Expression found = coalesce_of(Expression::make<Kind::Any>(std::move(any)), bool_node(false));
    return Outcome::done(case_node(std::nullopt, when_of(std::move(test), null_node()), std::move(found)));
  }
  return renamed(node, "ARRAY_CONTAINS");
}

// RANGE excludes its end, Spark's SEQUENCE includes it.
Outcome range_for_spark(Expression& node) {
  const std::size_t n = argc(node);
  const auto a = numeric_literal_sign_value(arg(node, 0));
  const auto b = numeric_literal_sign_value(arg(node, 1));
  const auto c = n >= 3 ? numeric_literal_sign_value(arg(node, 2)) : std::nullopt;
  if (c && *c == 0) return Outcome::done(call("ARRAY"));
  // With literal bounds the last value is computed, so that a step that does not divide the
  // span keeps its last element; a range that runs the other way is empty.
  if (a && b && (n < 3 || c)) {
    const std::int64_t step = c ? *c : 1;
    std::int64_t span = 0, steps_span = 0, last = 0;
    const std::int64_t inward = step > 0 ? 1 : -1;
    const bool overflow = __builtin_sub_overflow(*b, *a, &span) ||
                          __builtin_sub_overflow(span, inward, &steps_span) ||
                          __builtin_mul_overflow(steps_span / step, step, &last) ||
                          __builtin_add_overflow(*a, last, &last);
    if (!overflow) {
      if (span == 0 || (span > 0) != (step > 0)) return Outcome::done(call("ARRAY"));
      std::vector<Expression> args = args_of(take_arg(node, 0), int_lit(last));
      if (c) args.push_back(take_arg(node, 2));
      return Outcome::done(call("SEQUENCE", std::move(args)));
    }
  }
  auto end = [&] { return paren(binary<Kind::Sub>(copy_arg(node, 1), int_lit(1))); };
  IfFunc f;
  f.condition = binary<Kind::Lt>(end(), copy_arg(node, 0));
  f.true_value = call("ARRAY");
  std::vector<Expression> seq = args_of(copy_arg(node, 0), end());
  if (n >= 3) seq.push_back(take_arg(node, 2));
  f.false_value = call("SEQUENCE", std::move(seq));
  return Outcome::done(Expression::make<Kind::IfFunc>(std::move(f)));
}

// Targets with no RANGE whose series includes its end (MySQL's built step by step), and the sources
// whose RANGE(n) counts from 0.
constexpr DialectSet kRangeAsInclusiveSeries = DialectSet::of(D::SQLite, D::PostgreSQL, D::MySQL);
constexpr DialectSet kRangeOfOneEnd = DialectSet::of(D::DuckDB, D::ClickHouse);

Outcome range_rule(Expression& node, const Pair& pair) {
  const std::size_t n = argc(node);
  // RANGE(n) counts from 0.
  if (n == 1 && pair.from(kRangeOfOneEnd) && pair.to(kRangeAsInclusiveSeries)) {
    fn_of(node).args.insert(fn_of(node).args.begin(), int_lit(0));
    return range_rule(node, pair);
  }
  if (n < 2) return Outcome::decline();
  if (pair.to(kSnowflake)) return renamed_first(node, "ARRAY_GENERATE_RANGE", std::min<std::size_t>(n, 3));
  if (pair.to(kRangeAsInclusiveSeries)) {
    // The last value before the end lies on the side the step's sign says.
    if (n > 3 || (n == 3 && !numeric_literal_sign_value(arg(node, 2)))) return Outcome::decline();
    return run_action(Action::SeriesFromExclusiveRange, node, pair);
  }
  if (pair.to(kSparkPair)) return range_for_spark(node);
  return Outcome::decline();
}

// The Trino and Spark families' SEQUENCE(a, b[, step]) is the list from a to b, its end included,
// counting toward the end by 1 either way without a step. Where the target has no such call a series
// of whole numbers is the generated series. A target that builds the series step by step needs the
// step as a number; a series of ends that may be dates or numbers keeps the call, refused by name.
constexpr DialectSet kSequenceSources = kTrinoFamily | kHiveFamily;
constexpr DialectSet kSeriesBuiltStepByStep = DialectSet::of(D::MySQL, D::SQLite);

// The type an end of a series shows by itself (a date literal or a cast to a date, or to a
// timestamp): 1 a date, 2 a timestamp, 0 neither.
int series_end_type(const Expression& e) {
  const Expression* x = &e;
  x = &without_parens(*x);
  if (const Literal* lit = x->get_if<Kind::Literal>()) return lit->is<Literal::Date>() ? 1 : 0;
  if (const Cast* c = x->get_if<Kind::Cast>()) return c->to.is<DT::Date>() ? 1 : c->to.is<DT::Timestamp>() ? 2 : 0;
  return 0;
}

Outcome sequence_rule(Expression& node, const Pair& pair) {
  const std::size_t n = argc(node);
  if ((n != 2 && n != 3) || !pair.from(kSequenceSources) || pair.to(kSequenceSources)) return Outcome::decline();
  // A series of dates by an interval step, both ends dates: the generated series of dates.
  if (n == 3 && arg(node, 2).is(Kind::Interval)) {
    if (series_end_type(arg(node, 0)) != 1 || series_end_type(arg(node, 1)) != 1) return Outcome::decline();
    // Built step by step where it stands as a table, else refused under its own name.
    if (pair.to(kSeriesBuiltStepByStep)) return Outcome::decline();
    GenerateSeries g;
    g.start = take_arg(node, 0);
    g.end = take_arg(node, 1);
    g.step = take_arg(node, 2);
    Expression series = Expression::make<Kind::GenerateSeries>(std::move(g));
    if (!pair.to(kDuckDB)) return Outcome::done(std::move(series));
    DT::Array list;
    list.element_type = Box<DataType>(date_type());
    return Outcome::done(cast_node(std::move(series), DataType(std::move(list))));
  }
  const auto a = numeric_literal_sign_value(arg(node, 0));
  const auto b = numeric_literal_sign_value(arg(node, 1));
  std::optional<Expression> step;
  if (n == 3) {
    // A step of numbers makes a series of numbers, whatever its ends are.
    const auto c = numeric_literal_sign_value(arg(node, 2));
    if (!c || *c == 0) return Outcome::decline();
    step = take_arg(node, 2);
  } else if (a && b) {
    step = int_lit(*b >= *a ? 1 : -1);
  } else if (a || b) {
    // One end a number makes both numbers; the direction is the ends' own.
    if (pair.to(kSeriesBuiltStepByStep) || transforms::unrepeatable(arg(node, 0)) ||
        transforms::unrepeatable(arg(node, 1)))
      return Outcome::decline();
    step = case_node(std::nullopt, when_of(binary<Kind::Lte>(copy_arg(node, 0), copy_arg(node, 1)), int_lit(1)),
                     int_lit(-1));
  } else {
    return Outcome::decline();
  }
  GenerateSeries g;
  g.start = take_arg(node, 0);
  g.end = take_arg(node, 1);
  g.step = std::move(step);
  return Outcome::done(Expression::make<Kind::GenerateSeries>(std::move(g)));
}

Outcome array_filter(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  if (pair.to(DialectSet::of(D::StarRocks))) return renamed(node, "ARRAY_FILTER");
  if (pair.to(kDuckDB)) {
    // The element index of Spark's lambda counts from 0, LIST_FILTER's from 1.
    if (pair.from(kSparkPair)) {
      Function& f = fn_of(node);
      auto shifted = spark::index_from_one(std::move(f.args[1]));
      if (!shifted) return Outcome::done(unexpected(std::move(shifted).error()));
      f.args[1] = std::move(*shifted);
    }
    return renamed(node, "LIST_FILTER");
  }
  return renamed(node, "FILTER");
}

Outcome array_reverse(Expression& node, const Pair& pair) {
  if (!pair.to(kClickHouse)) return Outcome::decline();
  return new_name(node, "arrayReverse");
}

Outcome try_element_at(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  if (pair.to(kTrinoTargets)) return renamed(node, "ELEMENT_AT");
  if (!pair.to(kDuckDB)) return Outcome::decline();
  Subscript s;
  s.this_ = take_arg(node, 0);
  s.index = take_arg(node, 1);
  return Outcome::done(Expression::make<Kind::Subscript>(std::move(s)));
}

Outcome arrayjoin(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || !pair.to(kPostgreSQL)) return Outcome::decline();
  return renamed(node, "UNNEST");
}

// ARRAY_JOIN of the Trino and Spark families leaves NULL elements out, or writes the third
// argument for them: PostgreSQL's ARRAY_TO_STRING reads both alike, DuckDB's the first.
Outcome array_join(Expression& node, const Pair& pair) {
  const std::size_t n = argc(node);
  if (n < 2) return Outcome::decline();
  if (pair.to(kHive)) return Outcome::done(call("CONCAT_WS", args_of(take_arg(node, 1), take_arg(node, 0))));
  if (n > 3 || !pair.from(kTrinoFamily | kSparkPair) || !pair.to(kPostgreSQL | kDuckDB)) return Outcome::decline();
  if (pair.to(kPostgreSQL) || n == 2) return renamed(node, "ARRAY_TO_STRING");
  Expression body = coalesce_of(cast_node(ident_node("x"), DataType(DT::Text{})), take_arg(node, 2));
  Expression texts = call("LIST_TRANSFORM", args_of(take_arg(node, 0), lambda1("x", std::move(body))));
  return Outcome::done(call("ARRAY_TO_STRING", args_of(std::move(texts), take_arg(node, 1))));
}

Outcome contains_rule(Expression& node, const Pair& pair) {
  if (argc(node) != 2 || !pair.to(kHiveFamily)) return Outcome::decline();
  return renamed(node, "ARRAY_CONTAINS");
}


// ---- schema, version and clock

Outcome no_argument_call(std::string_view name, bool no_parens = false) {
  Expression c = call(name);
  c.get<Kind::Function>().no_parens = no_parens;
  return Outcome::done(std::move(c));
}

Outcome current_schemas(Expression&, const Pair& pair) {
  return pair.to(kSnowflake) ? no_argument_call("CURRENT_SCHEMAS") : Outcome::decline();
}

// SQLite has one schema, called main.
Outcome current_schema(Expression&, const Pair& pair) {
  if (pair.to(kPostgreSQL)) return no_argument_call("CURRENT_SCHEMA", true);
  if (pair.to(DialectSet::of(D::MySQL, D::Doris, D::StarRocks))) return no_argument_call("SCHEMA");
  if (pair.to(kSQLite)) return Outcome::done(str_lit("main"));
  if (pair.to(DialectSet::of(D::TSQL))) return no_argument_call("SCHEMA_NAME");
  return Outcome::decline();
}

Outcome schema_name(Expression& node, const Pair& pair) {
  if (pair.to(kPostgreSQL)) return Outcome::done(Expression::make<Kind::CurrentSchema>(CurrentSchema{}));
  if (pair.to(kSQLite)) return Outcome::done(str_lit("main"));
  if (argc(node) <= 1 && pair.to(kMysqlPair)) return no_argument_call("SCHEMA");
  return Outcome::decline();
}

Outcome current_version(Expression& node, const Pair& pair) {
  if (pair.to(DialectSet::of(D::Snowflake, D::ClickHouse, D::StarRocks))) return Outcome::decline();
  return new_name(node, pair.to(kSQLite) ? "SQLITE_VERSION" : "VERSION");
}

Expression current_timestamp(bool sysdate) {
  CurrentTimestamp t;
  t.sysdate = sysdate;
  return Expression::make<Kind::CurrentTimestamp>(std::move(t));
}

Outcome getdate(Expression& node, const Pair& pair) {
  if (argc(node) != 0 || pair.to(DialectSet::of(D::TSQL))) return Outcome::decline();
  if (pair.to(kRedshift)) return no_argument_call("GETDATE");
  return Outcome::done(current_timestamp(false));
}

Outcome sysdate(Expression& node, const Pair& pair) {
  if (argc(node) != 0 || pair.to(kRedshift | kOracle)) return Outcome::decline();
  if (pair.to(kSnowflake)) {
    fn_of(node).no_parens = false;
    return Outcome::done(std::move(node));
  }
  if (pair.to(kDuckDB)) {
    AtTimeZone a;
    a.this_ = current_timestamp(false);
    a.zone = str_lit("UTC");
    return Outcome::done(Expression::make<Kind::AtTimeZone>(std::move(a)));
  }
  return Outcome::done(current_timestamp(true));
}

// ---- date parts, names and truncation

Outcome last_day_of_month(Expression& node, const Pair& pair) {
  if (argc(node) == 0) return Outcome::decline();
  if (pair.to(kTrinoTargets)) return renamed_first(node, "LAST_DAY_OF_MONTH", 1);
  if (pair.to(kTsqlFamily)) return renamed_first(node, "EOMONTH", 1);
  return renamed_first(node, "LAST_DAY", 1);
}

Outcome monthname(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || !pair.to(kMySQL)) return Outcome::decline();
  return Outcome::done(call("DATE_FORMAT", args_of(take_arg(node, 0), str_lit("%M"))));
}

// As a date part DY is the day of the year, not the day of the month it stands for as a unit of
// date arithmetic.
std::string expand_part(const std::string& u) {
  static constexpr std::pair<std::string_view, std::string_view> kAbbreviations[] = {
      {"D", "DAY"},      {"DD", "DAY"},      {"DY", "DAYOFYEAR"}, {"M", "MONTH"}, {"MM", "MONTH"}, {"N", "MINUTE"},
      {"MI", "MINUTE"},  {"Q", "QUARTER"},   {"QQ", "QUARTER"}, {"S", "SECOND"}, {"SS", "SECOND"}, {"YY", "YEAR"},
      {"YYYY", "YEAR"},  {"WK", "WEEK"},     {"WW", "WEEK"},    {"HH", "HOUR"},
  };
  for (const auto& [abbr, full] : kAbbreviations)
    if (u == abbr) return std::string(full);
  return {};
}

// The unit as the target spells it: an abbreviation expanded, any other unit as written.
std::string part_word(const Expression& unit) {
  const std::string u = literal_string_value_upper(unit);
  if (std::string w = expand_part(u); !w.empty()) return w;
  if (const CompactText* t = string_text(unit)) return *t;
  if (const Identifier* id = unit.get_if<Kind::Identifier>()) return id->name;
  if (const Column* c = unit.get_if<Kind::Column>()) return c->name.name;
  return u;
}

// ---- aggregates, day of the week and JSON arrays area: the day-of-week part keeps its numbering
Outcome weekday_datepart(Expression& node, const Pair& pair) {
  if (argc(node) != 2 || pair.source == pair.target) return Outcome::decline();
  const std::optional<WeekdayNumbering> n = weekday_word_numbering(part_word(arg(node, 0)), pair.source);
  // Targets with a DAYOFWEEK call of their own also read its word as a date part.
  if (!n || (has_weekday_call(pair.target) && has_weekday_part(pair.target) &&
             weekday_word_numbering(part_word(arg(node, 0)), pair.target) == *n))
    return Outcome::decline();
  if (std::optional<Expression> out = weekday_for_target(arg(node, 1), *n, pair.target)) return Outcome::done(std::move(*out));
  return Outcome::decline();
}

// Sources whose DATE_PART of the epoch keeps the fraction of a second, as their EXTRACT does.
constexpr DialectSet kFractionalEpochSources = kPostgreSQL | kDuckDB;

Outcome datepart(Expression& node, const Pair& pair) {
  if (argc(node) != 2 || !reads_as_unit_text(arg(node, 0))) return Outcome::decline();
  if (pair.from(kFractionalEpochSources) && pair.to(kDuckDB | kPostgreSQL) && iequals(part_word(arg(node, 0)), "EPOCH")) {
    ExtractFunc e;
    e.field = DateTimeField(DateTimeField::Epoch{});
    e.this_ = take_arg(node, 1);
    return Outcome::done(Expression::make<Kind::Extract>(std::move(e)));
  }
  if (std::optional<Expression> iso = iso_part_form(part_word(arg(node, 0)), arg(node, 1), pair)) return Outcome::done(std::move(*iso));
  // The part words of a millisecond or microsecond count too.
  std::optional<DateTimeField> field = known_date_time_field(upper(part_word(arg(node, 0))));
  if (const std::optional<bool> micro = field ? std::nullopt : subsecond_word(part_word(arg(node, 0))))
    field = *micro ? DateTimeField(DateTimeField::Microsecond{}) : DateTimeField(DateTimeField::Millisecond{});
  if (field)
    if (std::optional<Result<Expression>> part = interval_part_form(*field, arg(node, 1), pair)) return Outcome::done(std::move(*part));
  if (iequals(part_word(arg(node, 0)), "SECOND"))
    if (std::optional<Expression> second = second_part_form(arg(node, 1), pair)) return Outcome::done(std::move(*second));
  if (std::optional<Expression> sub = subsecond_part_form(part_word(arg(node, 0)), arg(node, 1), pair))
    return Outcome::done(std::move(*sub));
  if (const std::string w = upper(part_word(arg(node, 0))); w == "WEEK" || w == "WK" || w == "WW")
    if (std::optional<Expression> week = sunday_week(arg(node, 1), pair)) return Outcome::done(std::move(*week));
  if (pair.to(kSparkPair)) {
    ExtractFunc e;
    e.field = DateTimeField(DateTimeField::Custom{part_word(arg(node, 0))});
    e.this_ = take_arg(node, 1);
    return Outcome::done(Expression::make<Kind::Extract>(std::move(e)));
  }
  if (pair.to(kTsqlFamily)) {
    Expression unit = ident_node(part_word(arg(node, 0)));
    return Outcome::done(call("DATEPART", args_of(std::move(unit), take_arg(node, 1))));
  }
  if (pair.to(kMysqlPair)) {
    // MySQL has no DATE_PART, and SingleStore reads its bare part word as a column: EXTRACT for
    // the fields they share, DAYOFYEAR for that part. Weeks are numbered differently by every
    // source and are refused with the other parts.
    std::string word = part_word(arg(node, 0));
    for (char& ch : word) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    if (word == "DAYOFYEAR" || word == "DOY") return Outcome::done(call("DAYOFYEAR", args_of(take_arg(node, 1))));
    constexpr std::string_view kShared[] = {"YEAR", "QUARTER", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
    if (std::find(std::begin(kShared), std::end(kShared), word) == std::end(kShared))
      return Outcome::done(Result<Expression>(unexpected(Error::unsupported("DATE_PART of " + word, dialect_name(pair.target)))));
    ExtractFunc e;
    e.field = DateTimeField(DateTimeField::Custom{word});
    e.this_ = take_arg(node, 1);
    return Outcome::done(Expression::make<Kind::Extract>(std::move(e)));
  }
  // PostgreSQL names the day of the year DOY only.
  if (pair.to(kPostgreSQL) && iequals(part_word(arg(node, 0)), "DAYOFYEAR")) {
    ExtractFunc e;
    e.field = DateTimeField(DateTimeField::Custom{"DOY"});
    e.this_ = take_arg(node, 1);
    return Outcome::done(Expression::make<Kind::Extract>(std::move(e)));
  }
  return renamed(node, "DATE_PART");
}

Outcome datetrunc(Expression& node, const Pair& pair) {
  if (argc(node) != 2 || !reads_as_unit_text(arg(node, 0))) return Outcome::decline();
  const std::string u = literal_string_value_upper(arg(node, 0));
  Expression x = take_arg(node, 1);
  // T-SQL's weeks begin on Sunday under its default DATEFIRST; the targets' truncation begins them on Monday.
  if (pair.from(kTsqlFamily) && !pair.to(kTsqlFamily) && (u == "WEEK" || u == "WK" || u == "WW")) {
    const Cast* c = x.get_if<Kind::Cast>();
    const bool date = c && c->to.is<DT::Date>();
    if (std::optional<Expression> start = week_start("WEEK", x, date, pair.target)) return Outcome::done(std::move(*start));
  }
  if (pair.to(kDuckDB)) return Outcome::done(call("DATE_TRUNC", args_of(str_lit(u), literal_to_timestamp_cast(std::move(x)))));
  if (pair.to(kTsqlFamily)) return Outcome::done(call("DATETRUNC", args_of(ident_node(u), std::move(x))));
  return Outcome::done(call(pair.to(kClickHouse) ? "dateTrunc" : "DATE_TRUNC", args_of(str_lit(u), std::move(x))));
}

// Month and weekday names; other parts have no spelling here.
Outcome datename(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  const std::string u = literal_string_value_upper(arg(node, 0));
  const bool month = u == "M" || u == "MM" || u == "MONTH";
  const bool weekday = u == "DW" || u == "WEEKDAY";
  if (!month && !weekday) return Outcome::decline();
  if (pair.to(kSparkPair))
    return Outcome::done(call("DATE_FORMAT", args_of(cast_node(take_arg(node, 1), timestamp_type()), str_lit(month ? "MMMM" : "EEEE"))));
  if (pair.to(DialectSet::of(D::TSQL)))
    return Outcome::done(call("FORMAT", args_of(cast_node(take_arg(node, 1), custom_type("DATETIME2")), str_lit(month ? "MMMM" : "dddd"))));
  return Outcome::decline();
}

// WEEKOFYEAR is the ISO week (MySQL, DuckDB, Spark, Hive); Snowflake's follows a session setting.
Outcome weekofyear(Expression& node, const Pair& pair) {
  if (argc(node) == 1 && !pair.from(kSnowflake))
    if (std::optional<Expression> iso = iso_part_form("WEEKISO", arg(node, 0), pair)) return Outcome::done(std::move(*iso));
  if (!pair.to(kSnowflake)) return Outcome::decline();
  return new_name(node, "WEEKISO");
}

constexpr std::array kConcat{&concat_rule};
constexpr std::array kLen{&len_rule};
constexpr std::array kCeiling{&ceiling_rule};
constexpr std::array kSubstringIndex{&substring_index};
constexpr std::array kIsNull{&isnull_rule};
constexpr std::array kArrayFlatten{&array_flatten_rule};
constexpr std::array kRight{&right_rule};
constexpr std::array kRandom{&sqlite_random};
constexpr std::array kLocate{&locate_rule};
constexpr std::array kStartsWith{&starts_with};
constexpr std::array kStrpos{&strpos_rule};
constexpr std::array kReplicate{&replicate_rule};
constexpr std::array kLtrim{&trim_side<TrimPosition::Leading>};
constexpr std::array kTrimCall{&trim_side<TrimPosition::Both, true>};
constexpr std::array kRtrim{&trim_side<TrimPosition::Trailing>};
constexpr std::array kString{&string_rule};
constexpr std::array kRoundOfDigits{&round_ties_as_source, &round_ties_away_as_exact, &round_to_tens,
                                    &round_digits_of_exact_quotient, &round_digits_as_numeric};
// A source whose ROUND takes no negative digits reads them as none (ROUND(1234.5, -2) is 1235.0),
// and digits with a fraction cut: the digits the engine reads of a constant however written, then
// the rules of ROUND. Digits that vary by row would need that reading on each row, where a target
// rounds to tens for them or takes only a constant: refused by name.
Outcome negative_digits_as_none(Expression& node, const Pair& pair) {
  if (argc(node) != 2 || !pair.from(kRoundNoNegativeDigits)) return Outcome::decline();
  const std::optional<std::int64_t> digits = constant_whole_value(arg(node, 1));
  if (!digits) {
    if (pair.to(kRoundNoNegativeDigits) || shows_constant(arg(node, 1))) return Outcome::decline();
    return Outcome::done(unexpected(Error::unsupported("ROUND to digits that are no constant", dialect_name(pair.target))));
  }
  const std::optional<std::int64_t> written = numeric_literal_sign_value(without_parens(arg(node, 1)));
  if (*digits >= 0 && written == digits) return Outcome::decline();
  arg(node, 1) = int_lit(std::clamp<std::int64_t>(*digits, 0, 30));
  for (Rule rule : kRoundOfDigits)
    if (Outcome o = rule(node, pair); !o.declined()) return o;
  return Outcome::done(std::move(node));
}
constexpr std::array kRound{&negative_digits_as_none, &round_ties_as_source, &round_ties_away_as_exact,
                            &round_to_tens, &round_digits_of_exact_quotient, &round_digits_as_numeric};
constexpr std::array kPrintf{&printf_integer_conversions};
constexpr std::array kPad{&empty_pad_as_source};
constexpr std::array kStrToMap{&str_to_map};
constexpr std::array kEditdist3{&editdist3};
constexpr std::array kToChar{&to_char_rule};
constexpr std::array kListSort{&list_sort};
constexpr std::array kArrayToString{&array_to_string};
constexpr std::array kArraySort{&array_sort};
constexpr std::array kListHasAny{&list_has_any};
constexpr std::array kSortArray{&sort_array};
constexpr std::array kArrayContains{&array_contains};
constexpr std::array kRange{&range_rule};
constexpr std::array kSequence{&sequence_rule};
constexpr std::array kArrayFilter{&array_filter};
constexpr std::array kArrayReverse{&array_reverse};
constexpr std::array kTryElementAt{&try_element_at};
constexpr std::array kArrayjoin{&arrayjoin};
constexpr std::array kArrayJoin{&array_join};
constexpr std::array kContains{&contains_rule};
constexpr std::array kCurrentSchemas{&current_schemas};
constexpr std::array kCurrentSchema{&current_schema};
constexpr std::array kSchemaName{&schema_name};
constexpr std::array kCurrentVersion{&current_version};
constexpr std::array kGetdate{&getdate};
constexpr std::array kSysdate{&sysdate};
constexpr std::array kLastDayOfMonth{&last_day_of_month};
constexpr std::array kMonthname{&monthname};
constexpr std::array kDatepart{&weekday_datepart, &datepart};
constexpr std::array kDatetrunc{&datetrunc};
constexpr std::array kDatename{&datename};
constexpr std::array kWeekofyear{&weekofyear};

constexpr std::array kRows{
    NameArm{"CONCAT", kConcat},
    NameArm{"LEN", kLen},
    NameArm{"CEILING", kCeiling},
    NameArm{"SUBSTRINGINDEX", kSubstringIndex},
    NameArm{"ISNULL", kIsNull},
    NameArm{"FLATTEN", kArrayFlatten},
    NameArm{"RIGHT", kRight},
    NameArm{"RANDOM", kRandom},
    NameArm{"LOCATE", kLocate},
    NameArm{"STARTSWITH", kStartsWith},
    NameArm{"STARTS_WITH", kStartsWith},
    NameArm{"STRPOS", kStrpos},
    NameArm{"REPLICATE", kReplicate},
    NameArm{"LTRIM", kLtrim},
    NameArm{"RTRIM", kRtrim},
    NameArm{"TRIM", kTrimCall},
    NameArm{"STRING", kString},
    NameArm{"ROUND", kRound},
    NameArm{"PRINTF", kPrintf},
    NameArm{"LPAD", kPad},
    NameArm{"RPAD", kPad},
    NameArm{"STR_TO_MAP", kStrToMap},
    NameArm{"EDITDIST3", kEditdist3},
    NameArm{"TO_CHAR", kToChar},
    NameArm{"LIST_SORT", kListSort},
    NameArm{"ARRAY_TO_STRING", kArrayToString},
    NameArm{"ARRAY_SORT", kArraySort},
    NameArm{"LIST_HAS_ANY", kListHasAny},
    NameArm{"ARRAY_HAS_ANY", kListHasAny},
    NameArm{"SORT_ARRAY", kSortArray},
    NameArm{"LIST_HAS", kArrayContains},
    NameArm{"LIST_CONTAINS", kArrayContains},
    NameArm{"ARRAY_CONTAINS", kArrayContains},
    NameArm{"RANGE", kRange},
    NameArm{"SEQUENCE", kSequence},
    NameArm{"ARRAY_FILTER", kArrayFilter},
    NameArm{"FILTER", kArrayFilter},
    NameArm{"ARRAY_REVERSE", kArrayReverse},
    NameArm{"TRY_ELEMENT_AT", kTryElementAt},
    NameArm{"ARRAYJOIN", kArrayjoin},
    NameArm{"ARRAY_JOIN", kArrayJoin},
    NameArm{"CONTAINS", kContains},
    NameArm{"CURRENT_SCHEMAS", kCurrentSchemas},
    NameArm{"CURRENT_SCHEMA", kCurrentSchema},
    NameArm{"SCHEMA_NAME", kSchemaName},
    NameArm{"CURRENT_VERSION", kCurrentVersion},
    NameArm{"GETDATE", kGetdate},
    NameArm{"SYSDATE", kSysdate},
    NameArm{"LAST_DAY_OF_MONTH", kLastDayOfMonth},
    NameArm{"MONTHNAME", kMonthname},
    NameArm{"DATEPART", kDatepart},
    NameArm{"DATE_PART", kDatepart},
    NameArm{"DATETRUNC", kDatetrunc},
    NameArm{"DATENAME", kDatename},
    NameArm{"WEEKOFYEAR", kWeekofyear},
};

}  // namespace

const std::span<const NameArm> kLaterNameRows{kRows.data(), kRows.size()};

}  // namespace vernatic::normalise
