// Expression templates of the MySQL and SQLite transforms: SQL text read by our own parser, its
// placeholder columns then replaced by the operands of the call being rewritten.
#include <utility>
#include <vector>

#include "sql/ast/for_each_child.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/duckdb.hpp"

namespace vernatic::xform {

Result<Expression> fill_template(std::string_view sql, std::span<const TemplateSlot> slots, bool as_subquery) {
  auto parsed = duckdb::parse_template_sql(sql);
  if (!parsed) return unexpected(std::move(parsed).error());
  Expression shape = std::move(*parsed);
  if (!as_subquery) {
    // "SELECT expr": the one projection is the template.
    Select* s = shape.get<Kind::Subquery>().this_.get_if<Kind::Select>();
    if (!s || s->expressions.size() != 1) return unexpected(Error::internal("an expression template holds one projection"));
    Expression only = std::move(s->expressions.front());
    shape = std::move(only);
  }
  // A placeholder may stand in any child of any node (LAST_DAY(_ql_1) is a node of its own kind), so
  // every child is visited, not only those a rewrite pass sees. The operands are whole subtrees: they
  // are put in as they are, never walked into. A work list, not recursion: a template may nest deep.
  auto slot_of = [slots](const Expression& node) -> const Expression* {
    const Column* c = node.get_if<Kind::Column>();
    if (!c || c->table()) return nullptr;
    for (const TemplateSlot& slot : slots)
      if (c->name.name == slot.name) return slot.value;
    return nullptr;
  };
  if (const Expression* value = slot_of(shape)) return value->clone();
  std::vector<Expression*> todo{&shape};
  while (!todo.empty()) {
    Expression* e = todo.back();
    todo.pop_back();
    for_each_child(*e, [&](Expression& child) {
      if (const Expression* value = slot_of(child)) child = value->clone();
      else todo.push_back(&child);
    });
  }
  return shape;
}

}  // namespace vernatic::xform
