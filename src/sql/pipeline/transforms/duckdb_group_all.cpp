// GROUP BY ALL for targets that do not read it: the grouping keys written out.
#include <string>
#include <utility>
#include <vector>

#include "sql/ast/for_each_child.hpp"
#include "sql/ast/kind_info.hpp"
#include "sql/function_registry.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/transforms/duckdb.hpp"

namespace vernatic::duckdb {

namespace {

struct ItemScan {
  bool computed = false;  // by an aggregate or a window: not a grouping key
  bool star = false;
};

// Iterative: a projection item may be nested arbitrarily deep.
ItemScan scan_item(const Expression& item) {
  ItemScan scan;
  std::vector<const Expression*> work{&item};
  while (!work.empty()) {
    const Expression* e = work.back();
    work.pop_back();
    if (e->is(Kind::Star)) scan.star = true;
    if (is_aggregate_node(*e) || e->is(Kind::WindowFunction)) {
      scan.computed = true;
      break;
    }
    if (is_own_scope(*e)) continue;
    for_each_child(*e, [&work](const Expression& child) { work.push_back(&child); });
  }
  return scan;
}

Result<Expression> expand_group_by_all(Expression node, DialectType target) {
  Select* select = node.get_if<Kind::Select>();
  if (!select || !select->group_by) return node;
  GroupBy& group = *select->group_by;
  if (group.all != true || !group.expressions.empty() || group.totals) return node;
  std::vector<Expression> keys;
  for (const Expression& item : select->expressions) {
    const Expression* value = &item;
    if (const Alias* alias = item.get_if<Kind::Alias>()) value = &alias->this_;
    const ItemScan scan = scan_item(*value);
    if (scan.computed) continue;
    // Only the schema knows the columns a star stands for.
    if (scan.star) return unexpected(Error::unsupported("GROUP BY ALL over a star", dialect_name(target)));
    // A constant groups nothing, and a number would be read as a position.
    if (value->is(Kind::Literal) || value->is(Kind::Null) || value->is(Kind::Boolean)) continue;
    keys.push_back(value->clone());
  }
  if (keys.empty()) {
    select->group_by.reset();
    return node;
  }
  group.all.reset();
  group.expressions = std::move(keys);
  return node;
}

}  // namespace

Result<Expression> walk_expand_group_by_all(Expression statement, DialectType target) {
  return rewrite_walk(std::move(statement),
                      [target](Expression node) { return expand_group_by_all(std::move(node), target); });
}

}  // namespace vernatic::duckdb
