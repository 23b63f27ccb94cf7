// Sort keys of sources whose NULL placement differs from the target's, with the source's
// placement stated, so that the target sorts the rows as the source did.
#include <utility>
#include <vector>

#include "sql/dialects/generator_config.hpp"
#include "sql/pipeline/transforms/postgres.hpp"
#include "sql/pipeline/walk.hpp"

namespace vernatic::postgres {
namespace {

// NullsLarge sorts NULL as the largest value, so it comes first only when descending; NullsSmall
// is the mirror image, and NullsLast ignores the direction.
bool nulls_first_by_default(NullOrdering placement, bool desc) {
  switch (placement) {
    case NullOrdering::NullsLast: return false;
    case NullOrdering::NullsLarge: return desc;
    case NullOrdering::NullsSmall: return !desc;
  }
  return false;
}

// `windows` decides whether the sort keys inside window specifications are treated too, or just
// those of queries.
struct Placements {
  NullOrdering source;
  NullOrdering target;
  bool windows;
};

// Writes a placement just where the two defaults disagree for that key's direction. From NullsLast
// to NullsLarge, an ascending key is left alone (both put NULL last), while a descending one gets
// nulls_first = false.
void state_placement(std::vector<Ordered>& items, const Placements& p) {
  for (Ordered& o : items) {
    // The optional is set for NULLS FIRST and NULLS LAST alike, so a placement the query already
    // states is kept.
    if (o.nulls_first) continue;
    const bool first = nulls_first_by_default(p.source, o.desc);
    if (first != nulls_first_by_default(p.target, o.desc)) o.nulls_first = first;
  }
}

// Handles the keys this node holds itself and does not descend; the walk in
// walk_source_null_placement brings it the nested queries and window calls.
Expression state_node_placement(Expression node, const Placements& p) {
  auto state = [&p](std::optional<OrderBy>& order_by) {
    if (order_by) state_placement(order_by->expressions, p);
  };
  switch (node.kind()) {
    case Kind::Select: {
      Select& s = node.get<Kind::Select>();
      state(s.order_by);
      if (s.windows && p.windows)
        for (NamedWindow& w : *s.windows) state_placement(w.spec.order_by, p);
      break;
    }
    case Kind::Union: state(node.get<Kind::Union>().order_by); break;
    case Kind::Intersect: state(node.get<Kind::Intersect>().order_by); break;
    case Kind::Except: state(node.get<Kind::Except>().order_by); break;
    case Kind::Subquery: state(node.get<Kind::Subquery>().order_by); break;
    case Kind::WindowFunction:
      if (p.windows) state_placement(node.get<Kind::WindowFunction>().over.order_by, p);
      break;
    default: break;
  }
  return node;
}

}  // namespace

Result<Expression> walk_source_null_placement(Expression statement, DialectType source, DialectType target,
                                              bool windows) {
  const GeneratorDialectFacts& to = generator_dialect_facts(target);
  const Placements p{generator_dialect_facts(source).null_ordering, to.null_ordering, windows};
  // A target that writes no NULLS clause refuses every stated placement, its own included.
  if (p.source == p.target || to.nulls_clause_needs_support) return statement;
  return rewrite_walk(std::move(statement), [&p](Expression node) { return state_node_placement(std::move(node), p); });
}

}  // namespace vernatic::postgres
