// Snowflake's LATERAL FLATTEN as the position-aligned lateral the targets without it read.
#include <optional>
#include <utility>

#include "sql/pipeline/restructure/build.hpp"
#include "sql/pipeline/restructure/restructure.hpp"

namespace vernatic::transforms {
namespace {

using namespace restructure;

// Swaps a LATERAL over FLATTEN for a lateral over a position test, handing the flattened
// expression back through captured. The input is cloned out first because the rewrite then
// overwrites the call that holds it. A node that is no LATERAL, or whose call is not FLATTEN or
// has no arguments, comes back as it was.
std::optional<Expression> flatten_input_of_lateral(const Lateral& lateral) {
  const Function* flatten = call_named(lateral.this_, "flatten");
  if (!flatten || flatten->args.empty()) return std::nullopt;
  // A named input wins wherever it stands: FLATTEN(outer => TRUE, input => t.a) gives t.a, as does
  // FLATTEN(t.a) through the fallback below.
  for (const Expression& arg : flatten->args)
    if (const NamedArgument* named = arg.get_if<Kind::NamedArgument>(); named && iequals(named->name.name, "input"))
      return named->value.clone();
  return flatten->args.front().clone();
}

Lateral rewrite_lateral_positions(Lateral lateral) {
  // Gives the entity where both positions agree, else NULL. Nothing here declares _u or _u_2, so
  // the surrounding query must supply them.
  lateral.this_ = call("IFF", list_of(binary<Kind::Eq>(Expression::qualified_column("_u", "pos"),
                                                       Expression::qualified_column("_u_2", "pos_2")),
                                      Expression::qualified_column("_u_2", "entity"), Expression::make<Kind::Null>()));
  // Column names the query wrote itself are kept, as its other clauses may read them.
  if (lateral.column_aliases.empty()) lateral.column_aliases = {"SEQ", "KEY", "PATH", "INDEX", "VALUE", "THIS"};
  return lateral;
}

}  // namespace

Expression rewrite_lateral(Expression node, std::optional<Expression>& captured) {
  Lateral* lateral = node.get_if<Kind::Lateral>();
  if (!lateral) return node;
  std::optional<Expression> input = flatten_input_of_lateral(*lateral);
  if (!input) return node;
  // An input already captured is not replaced, so across several calls sharing captured the first
  // one stays.
  if (!captured) captured = std::move(*input);
  return Expression::make<Kind::Lateral>(rewrite_lateral_positions(std::move(*lateral)));
}

}  // namespace vernatic::transforms
