// FLATTEN, the higher-order array functions and UNNEST offsets in PostgreSQL's forms.
#include <utility>

#include "sql/pipeline/transforms/builders.hpp"
#include "sql/pipeline/transforms/postgres.hpp"
#include "sql/pipeline/transforms/snowflake.hpp"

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

}  // namespace

Result<Expression> flatten_rule(Expression node) {
  auto built = snowflake::flatten_as_lateral(node, kFlatten);
  if (!built) return unexpected(std::move(built).error());
  if (*built) return std::move(**built);
  return node;
}

}  // namespace vernatic::postgres
