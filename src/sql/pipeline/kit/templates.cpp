/*
 * Builds rewrites by parsing SQL text or taking a lambda's body and then substituting operands for
 * names in the tree. The UNNEST rule joins both steps: it parses a fixed template, sets the output
 * names by position, and puts the array in for the placeholder last. Parse errors are handed back
 * to the caller as results.
 */
#include "sql/pipeline/kit/templates.hpp"

#include <string>
#include <utility>

#include "sql/pipeline/kit/engine_bridge.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/worker.hpp"

namespace vernatic::duckdb {

Result<Expression> parse_template_sql(std::string_view sql) {
  constexpr std::size_t kTemplateStack = 16u * 1024u * 1024u;
  std::string text(sql);
  // The lambda reads text by reference, so that copy has to outlive the run on the worker stack.
  auto parsed = run_on_worker_stack(kTemplateStack, [&text]() -> Result<Expression> {
    auto statements = pipeline::parse_in(DialectType::Generic, text);
    if (!statements) return unexpected(std::move(statements).error());
    if (statements->empty()) return unexpected(Error::generate("Failed to parse template SQL"));
    Subquery q;
    q.this_ = std::move(statements->front());
    return Expression::make<Kind::Subquery>(std::move(q));
  });
  // A failure of the worker itself becomes an internal error here.
  if (!parsed)
    return unexpected(Error::internal(parsed.error().message("Failed to spawn parser thread: {}", "Parser thread panicked")));
  return std::move(*parsed);
}

}  // namespace vernatic::duckdb

namespace vernatic::spark {

using namespace xform;

Result<Expression> replace_parameter(Expression body, std::string_view name, const Expression& with) {
  const std::string key = upper(name);
  auto is_reference = [&key](const Expression& e) {
    if (const Column* c = e.get_if<Kind::Column>()) return !c->table() && upper(c->name.name) == key;
    if (const Identifier* i = e.get_if<Kind::Identifier>()) return upper(i->name) == key;
    return false;
  };
  if (is_reference(body)) return with.clone();
  return rewrite_walk(std::move(body), [&](Expression e) -> Expression {
    if (is_reference(e)) return with.clone();
    return e;
  });
}

Result<Expression> index_from_one(Expression lambda) {
  LambdaExpr* l = lambda.get_if<Kind::Lambda>();
  // Anything but a two-parameter lambda has no index to shift and comes back unchanged.
  if (!l || l->parameters.size() != 2) return lambda;
  const std::string index = l->parameters[1].name;
  // (x, i) -> i * 2 becomes (x, i) -> (i - 1) * 2; the parentheses keep the subtraction together
  // inside a tighter operator.
  Expression shifted = paren(binary<Kind::Sub>(Expression::column(index), int_lit(1)));
  auto body = replace_parameter(std::move(l->body), index, shifted);
  if (!body) return unexpected(std::move(body).error());
  l->body = std::move(*body);
  return lambda;
}

}  // namespace vernatic::spark

namespace vernatic::postgres {

using namespace xform;

Result<Expression> unnest_offset_rule(Expression node) {
  UnnestFunc& u = node.get<Kind::Unnest>();
  // Without an offset alias, or with further arrays to unnest, the node passes through as it is.
  if (!u.with_ordinality || !u.offset_alias || !u.expressions.empty()) return node;
  // WITH OFFSET counts from 0 and names its column; WITH ORDINALITY counts from 1.
  auto parsed = duckdb::parse_template_sql(
      "SELECT _o.value AS value, _o.n - 1 AS n FROM UNNEST(__unnest_input) WITH ORDINALITY AS _o(value, n)");
  if (!parsed) return unexpected(std::move(parsed).error());
  Subquery& q = parsed->get<Kind::Subquery>();
  Select& select = q.this_.get<Kind::Select>();
  // Positions 0 and 1 follow the template's select list, so the two must change together; without
  // an alias the first column stays named value.
  if (u.alias) select.expressions[0].get<Kind::Alias>().alias = *u.alias;
  select.expressions[1].get<Kind::Alias>().alias = *u.offset_alias;
  q.lateral = true;
  q.alias = make_identifier("_o");
  return spark::replace_parameter(std::move(*parsed), "__unnest_input", u.this_);
}

}  // namespace vernatic::postgres
