// The lambdas of Spark's higher-order array functions, reshaped for targets that spell them
// otherwise.
#include <string>
#include <utility>

#include "sql/pipeline/transforms/builders.hpp"
#include "sql/pipeline/transforms/snowflake.hpp"
#include "sql/pipeline/transforms/spark.hpp"
#include "sql/pipeline/walk.hpp"

namespace vernatic::spark {

using namespace xform;

Expression untyped_lambda(Expression lambda) { return snowflake::apply_lambda_parameter_types(std::move(lambda)); }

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
  if (!l || l->parameters.size() != 2) return lambda;
  const std::string index = l->parameters[1].name;
  Expression shifted = paren(binary<Kind::Sub>(Expression::column(index), int_lit(1)));
  auto body = replace_parameter(std::move(l->body), index, shifted);
  if (!body) return unexpected(std::move(body).error());
  l->body = std::move(*body);
  return lambda;
}

}  // namespace vernatic::spark
