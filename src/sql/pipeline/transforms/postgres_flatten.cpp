// FLATTEN, the higher-order array functions and UNNEST offsets in PostgreSQL's forms.
#include <utility>

#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/duckdb.hpp"
#include "sql/pipeline/transforms/postgres.hpp"
#include "sql/pipeline/transforms/snowflake.hpp"
#include "sql/pipeline/transforms/spark.hpp"

namespace vernatic::postgres {
namespace {

using namespace xform;

bool is_empty_array(const Expression& e) {
  const auto* a = e.get_if<Kind::ArrayFunc>();
  return a && a->expressions.empty();
}

// PostgreSQL cannot type ARRAY[]; as '{}' beside a typed branch it takes that branch's type.
Expression type_empty_branches(Expression input) {
  if (IfFunc* f = input.get_if<Kind::IfFunc>()) {
    if (!f->false_value) return input;
    Expression& yes = f->true_value;
    Expression& no = *f->false_value;
    if (is_empty_array(yes) && no.is(Kind::ArrayFunc) && !is_empty_array(no)) yes = str_lit("{}");
    if (is_empty_array(no) && yes.is(Kind::ArrayFunc) && !is_empty_array(yes)) no = str_lit("{}");
    return input;
  }
  Case* c = input.get_if<Kind::Case>();
  if (!c) return input;
  bool typed = c->else_ && c->else_->is(Kind::ArrayFunc) && !is_empty_array(*c->else_);
  for (const auto& w : c->whens) typed = typed || (w.second.is(Kind::ArrayFunc) && !is_empty_array(w.second));
  if (!typed) return input;
  for (auto& w : c->whens)
    if (is_empty_array(w.second)) w.second = str_lit("{}");
  if (c->else_ && is_empty_array(*c->else_)) c->else_ = str_lit("{}");
  return input;
}

// WITH ORDINALITY counts from 1; FLATTEN's INDEX from 0. OUTER keeps one row of NULLs for an
// empty or NULL input through the LEFT JOIN inside the subquery.
#define QL_FLATTEN_ROWS(input, elements, join, on)                                                        \
  "SELECT CAST(NULL AS TEXT) AS key, '[' || (_u.n - 1) || ']' AS path, _u.n - 1 AS \"index\", _u.value " \
  "AS value, _s.x AS this FROM (SELECT " input " AS x) AS _s " join " LATERAL " elements                  \
  " WITH ORDINALITY AS _u(value, n)" on

constexpr snowflake::FlattenSpelling kFlatten{
    QL_FLATTEN_ROWS("__flatten_input", "UNNEST(_s.x)", "CROSS JOIN", ""),
    QL_FLATTEN_ROWS("__flatten_input", "UNNEST(_s.x)", "LEFT JOIN", " ON TRUE"),
    QL_FLATTEN_ROWS("CAST(__flatten_input AS JSONB)", "JSONB_ARRAY_ELEMENTS(_s.x)", "CROSS JOIN", ""),
    QL_FLATTEN_ROWS("CAST(__flatten_input AS JSONB)", "JSONB_ARRAY_ELEMENTS(_s.x)", "LEFT JOIN", " ON TRUE"),
    type_empty_branches,
};

#undef QL_FLATTEN_ROWS

// The higher-order array functions as subqueries over the array's elements, in their order;
// _l.x is the element, _l._n its position from 1.
struct HigherOrder {
  std::string_view name;
  std::string_view text;
  bool takes_index;
};

// A NULL array gives NULL, where the subqueries over its elements would give an empty array, false or true.
#define QL_OF_ARRAY(text) "SELECT CASE WHEN (__lambda_input) IS NULL THEN NULL ELSE (" text ") END"
constexpr HigherOrder kHigherOrder[] = {
    {"TRANSFORM",
     QL_OF_ARRAY("SELECT ARRAY(SELECT __lambda_body FROM UNNEST(__lambda_input) WITH ORDINALITY AS _l(x, _n) "
                 "ORDER BY _l._n)"),
     true},
    {"FILTER",
     QL_OF_ARRAY("SELECT ARRAY(SELECT _l.x FROM UNNEST(__lambda_input) WITH ORDINALITY AS _l(x, _n) WHERE "
                 "__lambda_body ORDER BY _l._n)"),
     true},
    // Three-valued: a test that is NULL for an element, and true (for FORALL false) for none, gives NULL.
    {"EXISTS",
     QL_OF_ARRAY("SELECT CASE WHEN BOOL_OR(__lambda_body) THEN TRUE WHEN BOOL_OR((__lambda_body) IS NULL) THEN NULL "
                 "ELSE FALSE END FROM UNNEST(__lambda_input) AS _l(x)"),
     false},
    {"FORALL",
     QL_OF_ARRAY("SELECT CASE WHEN BOOL_OR(NOT (__lambda_body)) THEN FALSE WHEN BOOL_OR((__lambda_body) IS NULL) "
                 "THEN NULL ELSE TRUE END FROM UNNEST(__lambda_input) AS _l(x)"),
     false},
};
#undef QL_OF_ARRAY

const HigherOrder* higher_order_of(const Function& f) {
  if (f.args.size() != 2) return nullptr;
  const LambdaExpr* l = f.args[1].get_if<Kind::Lambda>();
  if (!l || l->parameters.empty()) return nullptr;
  const std::string name = upper(f.name);
  for (const HigherOrder& h : kHigherOrder)
    if (h.name == name) return l->parameters.size() == 1 || (h.takes_index && l->parameters.size() == 2) ? &h : nullptr;
  return nullptr;
}

}  // namespace

bool is_higher_order_call(const Expression& node) {
  const Function* f = node.get_if<Kind::Function>();
  return f && higher_order_of(*f);
}

Result<Expression> higher_order_rule(Expression node) {
  Function& f = node.get<Kind::Function>();
  const HigherOrder* h = higher_order_of(f);
  Expression fn = spark::untyped_lambda(std::move(f.args[1]));
  LambdaExpr& l = fn.get<Kind::Lambda>();
  Expression body = std::move(l.body);
  // Spark's index counts from 0.
  if (l.parameters.size() == 2) {
    auto b = spark::replace_parameter(std::move(body), l.parameters[1].name,
                                      paren(binary<Kind::Sub>(Expression::qualified_column("_l", "_n"), int_lit(1))));
    if (!b) return unexpected(std::move(b).error());
    body = std::move(*b);
  }
  auto b = spark::replace_parameter(std::move(body), l.parameters[0].name, Expression::qualified_column("_l", "x"));
  if (!b) return unexpected(std::move(b).error());
  auto parsed = duckdb::parse_template_sql(h->text);
  if (!parsed) return unexpected(std::move(parsed).error());
  Select& select = parsed->get<Kind::Subquery>().this_.get<Kind::Select>();
  Expression out = std::move(select.expressions.front());
  auto filled = spark::replace_parameter(std::move(out), "__lambda_body", *b);
  if (!filled) return unexpected(std::move(filled).error());
  return spark::replace_parameter(std::move(*filled), "__lambda_input", f.args[0]);
}

std::optional<Expression> get_path_rule(Function& f) {
  if (upper(f.name) != "GET_PATH" || f.args.size() != 2) return std::nullopt;
  const CompactText* path = string_text(f.args[1]);
  if (!path) return std::nullopt;
  std::optional<std::vector<std::string>> steps = snowflake::variant_path_steps(*path);
  if (!steps) return std::nullopt;
  // Snowflake's GET_PATH over a variant: the keys of the path one by one. The value comes as text,
  // as a variant cast to a string or a number reads; a nested GET_PATH casts it back to JSONB.
  std::vector<Expression> args = args_of(cast_node(std::move(f.args[0]), DataType(DataType::JsonB{})));
  for (std::string& s : *steps) args.push_back(str_lit(s));
  return call("JSONB_EXTRACT_PATH_TEXT", std::move(args));
}

Expression array_contains_rule(Expression node) {
  BinaryFunc& f = *node.get_as<BinaryFunc>();
  // CONTAINS is also a string test elsewhere: only an array constructor marks the array form.
  if (node.is(Kind::Contains) && !f.this_.is(Kind::ArrayFunc) && !f.this_.is(Kind::Array)) return node;
  // x = ANY(a) is NULL when a holds NULL and no match, as ARRAY_CONTAINS and CONTAINS are.
  QuantifiedExpr any;
  any.this_ = std::move(f.expression);
  any.subquery = std::move(f.this_);
  any.op = QuantifiedOp::Eq;
  return Expression::make<Kind::Any>(std::move(any));
}

bool like_kept(const Expression& node) noexcept {
  const LikeOp& like = *node.get_as<LikeOp>();
  return !like.quantifier || !like.right.is(Kind::Tuple);
}

Expression like_quantifier_rule(Expression node) {
  if (like_kept(node)) return node;
  LikeOp& like = *node.get_as<LikeOp>();
  // x LIKE ANY ('a%', 'b%'): PostgreSQL quantifies over an array.
  ArrayConstructor patterns;
  patterns.expressions = std::move(like.right.get<Kind::Tuple>().expressions);
  like.right = paren(Expression::make<Kind::ArrayFunc>(std::move(patterns)));
  return node;
}

Result<Expression> flatten_rule(Expression node) {
  auto built = snowflake::flatten_as_lateral(node, kFlatten);
  if (!built) return unexpected(std::move(built).error());
  if (*built) return std::move(**built);
  return node;
}

}  // namespace vernatic::postgres
