/*
 * Rewrites short lists of expressions into forms another dialect accepts: search values become
 * conditions, select items gain names, arguments gain casts. Each list arrives by value, is
 * changed in place or rebuilt in the same order, and goes back to the caller. A tree owns its
 * children, so a node used once is moved and one needed in several places is cloned. Nothing is
 * kept between calls; the one running value, the Spark item counter, belongs to the caller.
 */
#include "sql/pipeline/kit/list_steps.hpp"

#include <string>
#include <string_view>

#include "sql/ast/builders.hpp"
#include "sql/pipeline/kit/text_chain.hpp"

namespace vernatic {
namespace {

Expression paren(Expression e) {
  Paren p;
  p.this_ = std::move(e);
  return Expression::make<Kind::Paren>(std::move(p));
}

Expression is_null(Expression e) { return binary<Kind::Is>(std::move(e), Expression::make<Kind::Null>()); }

// These need brackets when they become operands: for a value a > b the result is x = (a > b),
// where x = a > b would lose the grouping.
bool is_comparison(const Expression& e) {
  switch (e.kind()) {
    case Kind::Eq: case Kind::Neq: case Kind::Lt: case Kind::Lte: case Kind::Gt: case Kind::Gte: return true;
    default: return false;
  }
}

bool is_constant(const Expression& e) { return e.is(Kind::Literal) || e.is(Kind::Boolean) || e.is(Kind::Neg); }

// A copy, in parentheses when it is a comparison.
Expression grouped_copy(const Expression& e) { return is_comparison(e) ? paren(e.clone()) : e.clone(); }

// x = v OR (x IS NULL AND v IS NULL)
Expression null_safe_equal(Expression x1, Expression x2, Expression v1, Expression v2) {
  // Plain equality gives NULL when both sides are NULL, so the second arm supplies the match. With
  // x NULL and v 5 the whole is NULL OR FALSE, which is NULL, and a searched CASE takes that as no
  // match.
  return binary<Kind::Or>(binary<Kind::Eq>(std::move(x1), std::move(v1)),
                          paren(binary<Kind::And>(is_null(std::move(x2)), is_null(std::move(v2)))));
}

Expression cast_to(Expression e, DataType type) {
  Cast c;
  c.this_ = std::move(e);
  c.to = std::move(type);
  return Expression::make<Kind::Cast>(std::move(c));
}

Expression aliased(Expression e, Identifier name) {
  Alias a;
  a.this_ = std::move(e);
  a.alias = std::move(name);
  return Expression::make<Kind::Alias>(std::move(a));
}

}  // namespace

namespace dialects {

ExpressionPairs decode_search_conditions(const Expression& operand, ExpressionPairs pairs) {
  for (auto& [search, result] : pairs) {
    // Equality with NULL is never true, while DECODE matches NULL to NULL, so this case needs IS
    // NULL.
    if (search.is(Kind::Null)) {
      search = is_null(operand.clone());
    } else if (is_constant(search)) {
      search = binary<Kind::Eq>(operand.clone(), std::move(search));
    } else {
      // Both copies of the search are taken before the assignment replaces it.
      search = null_safe_equal(operand.clone(), operand.clone(), grouped_copy(search), grouped_copy(search));
    }
  }
  return pairs;
}

std::vector<Expression> cast_items_to_varchar(std::vector<Expression> items) {
  // The item's kind is not checked, so one that is already a cast is wrapped in a second.
  for (Expression& e : items) e = cast_to(std::move(e), DataType(DataType::VarChar{}));
  return items;
}

Expression or_chain_step(Expression acc, Expression next) { return binary<Kind::Or>(std::move(acc), std::move(next)); }

std::vector<Expression> strings_to_string_literals(std::vector<std::string> texts) {
  std::vector<Expression> out;
  out.reserve(texts.size());
  for (std::string& t : texts) out.push_back(Expression::string_literal_owned(std::move(t)));
  return out;
}

Expression concat_argument(Expression e, bool cast_to_varchar) {
  // The cast goes inside COALESCE, so both of its arguments are text.
  if (cast_to_varchar) e = cast_to(std::move(e), DataType(DataType::VarChar{}));
  std::vector<Expression> args;
  args.push_back(std::move(e));
  args.push_back(Expression::string_literal(""));
  return Expression::make<Kind::Function>(make_function("COALESCE", std::move(args)));
}

ExpressionPairs simple_case_conditions(const Expression& operand, ExpressionPairs pairs) {
  for (auto& [value, result] : pairs) {
    if (value.is(Kind::Null)) {
      value = is_null(operand.clone());
    } else if (is_constant(value) || is_constant(operand)) {
      // A literal or boolean on either side is never NULL, so the both-NULL arm could not hold and
      // plain equality is enough.
      value = binary<Kind::Eq>(operand.clone(), std::move(value));
    } else {
      value = null_safe_equal(grouped_copy(operand), grouped_copy(operand), grouped_copy(value), grouped_copy(value));
    }
  }
  return pairs;
}

}  // namespace dialects

namespace transforms {

Expression and_chain_step(Expression acc, Expression next) { return binary<Kind::And>(std::move(acc), std::move(next)); }

}  // namespace transforms

namespace bigquery {

std::vector<Expression> parse_format_shorthands(std::vector<Expression> args) {
  if (args.empty()) return args;
  const Literal* lit = args.front().get_if<Kind::Literal>();
  const auto* s = lit ? lit->get_if<Literal::String>() : nullptr;
  if (!s) return args;
  // The literal's text lives inside the node being replaced, so the new text is built first. A
  // format %Y-%m-%d %H:%M:%S becomes %F %T.
  args.front() = Expression::string_literal_owned(normalise::replace_chain(s->_0, {{"%Y-%m-%d", "%F"}, {"%H:%M:%S", "%T"}}));
  return args;
}

}  // namespace bigquery

namespace spark {

std::vector<Expression> name_select_items(std::vector<Expression> items, std::size_t& counter) {
  for (Expression& item : items) {
    // Kept items use up a number too: from a counter of 0, the items a, b + 1, *, c + 1 become a
    // AS a, col1, * and col3.
    const std::size_t n = counter++;
    if (const Column* c = item.get_if<Kind::Column>(); c && !c->table()) {
      // A copy, because c points into the item that the next line moves from.
      Identifier name = c->name;
      item = aliased(std::move(item), std::move(name));
    } else if (!item.is(Kind::Star) && !item.is(Kind::Alias)) {
      item = aliased(std::move(item), make_identifier("col" + std::to_string(n)));
    }
  }
  return items;
}

}  // namespace spark

namespace tsql {

std::vector<Expression> assignment_items_to_aliases(std::vector<Expression> items) {
  for (Expression& item : items) {
    BinaryOp* eq = item.get_if<Kind::Eq>();
    if (!eq) continue;
    const Identifier* name = eq->left.get_if<Kind::Identifier>();
    if (const Column* c = eq->left.get_if<Kind::Column>(); c && !c->table()) name = &c->name;
    // In T-SQL, SELECT @v = 1 assigns a variable, so it stays an equality. The empty test must
    // precede front().
    if (!name || (!name->name.empty() && name->name.front() == '@')) continue;
    // Copied out first, since name points into the equality that the assignment below destroys.
    Identifier alias = *name;
    item = aliased(std::move(eq->right), std::move(alias));
  }
  return items;
}

}  // namespace tsql
}  // namespace vernatic
