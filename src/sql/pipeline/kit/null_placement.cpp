// Sort keys of sources whose NULL placement differs from the target's, with the source's
// placement stated, so that the target sorts the rows as the source did.
#include <utility>
#include <vector>

#include "sql/dialects/generator_config.hpp"
#include "sql/pipeline/kit/null_placement.hpp"
#include "sql/pipeline/kit/walk.hpp"

namespace vernatic::transforms {

bool nulls_first_by_default(NullOrdering placement, bool desc) {
  switch (placement) {
    case NullOrdering::NullsLast: return false;
    case NullOrdering::NullsLarge: return desc;
    case NullOrdering::NullsSmall: return !desc;
  }
  return false;
}

namespace {

struct Placements {
  NullOrdering source;
  NullOrdering target;
  bool windows;
  // Without a NULLS clause the placement takes a null test in front of the key.
  bool extra_keys;
};

// An extra key would change what these mean or make the target refuse them: a DISTINCT ON is
// rebuilt from its ORDER BY, and a RANGE frame with an offset takes one key.
bool keeps_its_keys(const Select& s, const Placements& p) { return p.extra_keys && s.distinct_on.has_value(); }
bool keeps_its_keys(const Over& w, const Placements& p) {
  return p.extra_keys && w.frame && w.frame->kind == WindowFrameKind::Range;
}

void state_placement(std::vector<Ordered>& items, const Placements& p) {
  for (Ordered& o : items) {
    if (o.nulls_first) continue;
    const bool first = nulls_first_by_default(p.source, o.desc);
    if (first != nulls_first_by_default(p.target, o.desc)) o.nulls_first = first;
  }
}

Expression state_node_placement(Expression node, const Placements& p) {
  auto state = [&p](std::optional<OrderBy>& order_by) {
    if (order_by) state_placement(order_by->expressions, p);
  };
  switch (node.kind()) {
    case Kind::Select: {
      Select& s = node.get<Kind::Select>();
      if (!keeps_its_keys(s, p)) state(s.order_by);
      if (s.windows && p.windows)
        for (NamedWindow& w : *s.windows)
          if (!keeps_its_keys(w.spec, p)) state_placement(w.spec.order_by, p);
      break;
    }
    case Kind::Union: state(node.get<Kind::Union>().order_by); break;
    case Kind::Intersect: state(node.get<Kind::Intersect>().order_by); break;
    case Kind::Except: state(node.get<Kind::Except>().order_by); break;
    case Kind::Subquery: state(node.get<Kind::Subquery>().order_by); break;
    case Kind::WindowFunction: {
      Over& over = node.get<Kind::WindowFunction>().over;
      if (p.windows && !keeps_its_keys(over, p)) state_placement(over.order_by, p);
      break;
    }
    default: break;
  }
  return node;
}

}  // namespace

void state_null_placement(std::vector<Ordered>& items, NullOrdering source, NullOrdering target) {
  state_placement(items, Placements{source, target, true, false});
}

Result<Expression> walk_source_null_placement(Expression statement, DialectType source, DialectType target,
                                              bool windows) {
  const GeneratorDialectFacts& to = generator_dialect_facts(target);
  const Placements p{dialect_semantics(source).null_ordering, dialect_semantics(target).null_ordering, windows,
                     !build_generator_config(target).nulls_ordering_supported};
  // A target that writes no NULLS clause refuses every stated placement, its own included.
  if (p.source == p.target || to.nulls_clause_needs_support) return statement;
  return rewrite_walk(std::move(statement), [&p](Expression node) { return state_node_placement(std::move(node), p); });
}

}  // namespace vernatic::transforms
