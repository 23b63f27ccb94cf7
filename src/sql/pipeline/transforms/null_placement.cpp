// An unmarked sort key sorts NULL where its dialect does. Marking the keys with the source's
// placement keeps the rows in place on a target that sorts NULL elsewhere; the target's writer
// drops a mark that its own placement restates.
#include "sql/pipeline/transforms/null_placement.hpp"

#include <optional>
#include <utility>

#include "sql/pipeline/walk.hpp"

namespace vernatic::transforms {

void mark_null_placement(std::vector<Ordered>& items, NullOrdering placement) {
  for (Ordered& o : items) {
    if (o.nulls_first) continue;
    switch (placement) {
      case NullOrdering::NullsSmall: o.nulls_first = !o.desc; break;
      case NullOrdering::NullsLarge: o.nulls_first = o.desc; break;
      case NullOrdering::NullsLast: o.nulls_first = false; break;
    }
  }
}

namespace {

void mark(std::optional<OrderBy>& order_by, NullOrdering placement) {
  if (order_by) mark_null_placement(order_by->expressions, placement);
}

}  // namespace

Expression mark_null_placement(Expression node, NullOrdering placement) {
  switch (node.kind()) {
    case Kind::Select: {
      Select& s = node.get<Kind::Select>();
      mark(s.order_by, placement);
      if (s.windows)
        for (NamedWindow& w : *s.windows) mark_null_placement(w.spec.order_by, placement);
      break;
    }
    case Kind::Union: mark(node.get<Kind::Union>().order_by, placement); break;
    case Kind::Intersect: mark(node.get<Kind::Intersect>().order_by, placement); break;
    case Kind::Except: mark(node.get<Kind::Except>().order_by, placement); break;
    case Kind::Subquery: mark(node.get<Kind::Subquery>().order_by, placement); break;
    case Kind::WindowFunction: mark_null_placement(node.get<Kind::WindowFunction>().over.order_by, placement); break;
    case Kind::Window: mark_null_placement(node.get<Kind::Window>().order_by, placement); break;
    default: break;
  }
  return node;
}

Result<Expression> walk_source_null_placement(Expression statement, DialectType source) {
  const NullOrdering placement = generator_dialect_facts(source).null_ordering;
  return rewrite_walk(std::move(statement),
                      [placement](Expression node) { return mark_null_placement(std::move(node), placement); });
}

}  // namespace vernatic::transforms
