#include "sql/pipeline/kit/literal_casts.hpp"

#include <utility>

namespace vernatic {

namespace {

bool is_string_literal(const Expression& node) {
  const Literal* lit = node.get_if<Kind::Literal>();
  return lit != nullptr && lit->is<Literal::String>();
}

// Only the top node is looked at: a literal deeper in the tree keeps its meaning there.
Expression wrap(Expression node, DataType to) {
  if (!is_string_literal(node)) return node;
  Cast cast;
  cast.this_ = std::move(node);
  cast.to = std::move(to);
  return Expression::make<Kind::Cast>(std::move(cast));
}

}  // namespace

Expression cast_string_literal_to_date(Expression node) { return wrap(std::move(node), DataType(DataType::Date{})); }

Expression cast_string_literal_to_timestamp(Expression node) {
  return wrap(std::move(node), DataType(DataType::Timestamp{std::nullopt, false}));
}

}  // namespace vernatic
