// Grouping nodes: GROUP BY clauses met as nodes of their own, CUBE, ROLLUP and GROUPING SETS.
// The GROUP BY clause of a SELECT is written by the SELECT writer.
#include <vector>

#include "sql/generator/internal.hpp"

namespace vernatic {

GenStatus Generator::visit_Group(const Group& g) {
  kw("GROUP BY");
  if (g.all) sp_kw(*g.all ? "ALL" : "DISTINCT");
  bool any = false;
  if (!g.expressions.empty()) {
    sp();
    QL_GEN_TRY(expressions(g.expressions));
    any = true;
  }
  // The extensions in a fixed order, whatever order the source gave them.
  for (const std::optional<Expression>* ext : {&g.cube, &g.rollup, &g.grouping_sets}) {
    if (!*ext) continue;
    output += any ? ", " : " ";
    QL_GEN_TRY(generate_subexpression(**ext));
    any = true;
  }
  // The marker node itself is never written.
  if (g.totals) sp_kw("WITH TOTALS");
  return {};
}

GenStatus Generator::visit_Cube(const Cube& c) {
  if (c.expressions.empty()) {
    kw("WITH CUBE");
    return {};
  }
  kw("CUBE");
  return parens([&] { return expressions(c.expressions); });
}

GenStatus Generator::visit_Rollup(const Rollup& r) {
  if (r.expressions.empty()) {
    kw("WITH ROLLUP");
    return {};
  }
  kw("ROLLUP");
  return parens([&] { return expressions(r.expressions); });
}

GenStatus Generator::visit_GroupingSets(const GroupingSets& g) {
  kw("GROUPING SETS");
  sp();
  return parens([&] { return expressions(g.expressions); });
}

GenStatus Generator::visit_GroupBy(const GroupBy& g) {
  kw("GROUP BY");
  if (g.all) sp_kw(*g.all ? "ALL" : "DISTINCT");
  // An empty CUBE or ROLLUP is the WITH CUBE / WITH ROLLUP modifier, written last.
  std::vector<const Expression*> items;
  items.reserve(g.expressions.size());
  bool with_cube = false, with_rollup = false;
  for (const auto& e : g.expressions) {
    if (const Cube* c = e.get_if<Kind::Cube>(); c && c->expressions.empty()) {
      with_cube = true;
    } else if (const Rollup* r = e.get_if<Kind::Rollup>(); r && r->expressions.empty()) {
      with_rollup = true;
    } else {
      items.push_back(&e);
    }
  }
  return write_group_by_items(items, with_cube, with_rollup, g.totals);
}

GenStatus Generator::write_group_by_items(const std::vector<const Expression*>& items, bool with_cube,
                                          bool with_rollup, bool totals) {
  auto item = [this](const Expression* e) { return generate_subexpression(*e); };
  if (items.empty()) {
    // Only modifiers follow.
  } else if (config_->pretty) {
    output += '\n';
    IndentScope indent(*this);
    QL_GEN_TRY(list(items, ",\n", [&](const Expression* e) {
      write_indent();
      return item(e);
    }));
  } else {
    sp();
    QL_GEN_TRY(list(items, ", ", item));
  }
  if (with_cube) {
    sp_kw("WITH CUBE");
  } else if (with_rollup) {
    sp_kw("WITH ROLLUP");
  }
  if (totals) sp_kw("WITH TOTALS");
  return {};
}

}  // namespace vernatic
