// Small list steps of the normaliser and the dialect transforms: each consumes its list, keeps
// its order and never fails. New operator nodes carry no comments and no inferred type.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/ast/ast.hpp"

namespace vernatic {

using ExpressionPairs = std::vector<std::pair<Expression, Expression>>;

namespace dialects {

// DECODE(x, search, result, ...): each (search, result) as (condition on a copy of x, result):
// x IS NULL for a NULL search, x = search for a literal, boolean or negation, otherwise
// x = s OR (x IS NULL AND s IS NULL), a comparison s in parentheses.
ExpressionPairs decode_search_conditions(const Expression& operand, ExpressionPairs pairs);

// Each item as CAST(item AS VARCHAR).
std::vector<Expression> cast_items_to_varchar(std::vector<Expression> items);

// One step of an OR chain: acc OR next.
Expression or_chain_step(Expression acc, Expression next);

// Each text as a string literal.
std::vector<Expression> strings_to_string_literals(std::vector<std::string> texts);

// A CONCAT argument that NULL cannot swallow: COALESCE(e, ''), with e cast to VARCHAR first when
// the target needs text operands.
Expression concat_argument(Expression e, bool cast_to_varchar);

// The (value, result) pairs of a simple CASE on operand x as searched conditions on copies of x:
// x IS NULL for a NULL value, x = v when v or x is a literal, boolean or negation, otherwise
// x = v OR (x IS NULL AND v IS NULL) with a comparison x or v in parentheses.
ExpressionPairs simple_case_conditions(const Expression& operand, ExpressionPairs pairs);

}  // namespace dialects

namespace transforms {

// One step of an AND chain: acc AND next.
Expression and_chain_step(Expression acc, Expression next);

}  // namespace transforms

// A list folded left to right with a chain step: a, b, c gives step(step(a, b), c); one item
// gives that item, none gives nothing.
template <typename Step>
std::optional<Expression> fold_chain(std::vector<Expression> items, Step step) {
  if (items.empty()) return std::nullopt;
  Expression acc = std::move(items.front());
  for (std::size_t i = 1; i < items.size(); ++i) acc = step(std::move(acc), std::move(items[i]));
  return acc;
}

namespace bigquery {

// The arguments of PARSE_DATE, PARSE_DATETIME and PARSE_TIMESTAMP with a string-literal format
// written in the short forms: %Y-%m-%d as %F, %H:%M:%S as %T.
std::vector<Expression> parse_format_shorthands(std::vector<Expression> args);

}  // namespace bigquery

namespace spark {

// Projection items named for Spark: a bare column AS its own name, a star or an alias kept, any
// other item AS col<n>; n counts every item.
std::vector<Expression> name_select_items(std::vector<Expression> items, std::size_t& counter);

}  // namespace spark

namespace tsql {

// Projection items of the form name = expr (name an identifier or an unqualified column not
// starting with @) as expr AS name.
std::vector<Expression> assignment_items_to_aliases(std::vector<Expression> items);

}  // namespace tsql

}  // namespace vernatic
