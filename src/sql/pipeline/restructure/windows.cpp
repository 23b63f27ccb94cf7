// The WINDOW clause for targets without it: each named window's definition is written into the
// window functions that refer to it, and the clause is dropped.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/unicode.hpp"
#include "sql/pipeline/restructure/build.hpp"
#include "sql/pipeline/restructure/restructure.hpp"

namespace vernatic::transforms {
namespace {

using namespace restructure;

// Lower-cased window names and their definitions; a later definition of a name wins.
using WindowTable = std::unordered_map<std::string, Over>;

// The function's own parts win over the definition's; a definition that names another window
// contributes only its own parts.
void inline_window(WindowFunction& f, const WindowTable& table) {
  if (!f.over.window_name || table.empty()) return;
  auto found = table.find(quorlane::base::to_lower_full(f.over.window_name->name));
  if (found == table.end()) return;
  const Over& def = found->second;
  if (f.over.partition_by.empty() && !def.partition_by.empty())
    for (const Expression& e : def.partition_by) f.over.partition_by.push_back(e.clone());
  if (f.over.order_by.empty() && !def.order_by.empty())
    for (const Ordered& o : def.order_by) f.over.order_by.push_back(clone(o));
  if (!f.over.frame && def.frame) f.over.frame = clone(*def.frame);
  f.over.window_name.reset();
}

// Every window function of one expression, not entering nested queries: their names refer to
// their own WINDOW clauses.
void inline_in(Expression& root, const WindowTable& table) {
  std::vector<Expression*> work{&root};
  while (!work.empty()) {
    Expression* e = work.back();
    work.pop_back();
    if (WindowFunction* f = e->get_if<Kind::WindowFunction>()) inline_window(*f, table);
    for_each_child(*e, [&](Expression& child) {
      if (!is_query(child)) work.push_back(&child);
    });
  }
}

}  // namespace

Result<Expression> inline_named_windows(Expression statement) {
  Select* select = statement.get_if<Kind::Select>();
  if (select && select->windows) {
    std::vector<NamedWindow> windows = std::move(*select->windows);
    select->windows.reset();
    WindowTable table;
    for (NamedWindow& w : windows) table.insert_or_assign(quorlane::base::to_lower_full(w.name.name), std::move(w.spec));
    // Beyond the projection items: a reference inside an expression, in ORDER BY or in QUALIFY
    // would otherwise name a window that is no longer defined.
    for (Expression& item : select->expressions) inline_in(item, table);
    if (select->order_by)
      for (Ordered& o : select->order_by->expressions) inline_in(o.this_, table);
    if (select->qualify) inline_in(select->qualify->this_, table);
  }
  if (any_query(statement, [](const Select& s) { return s.windows.has_value(); }))
    return unexpected(not_rebuilt("the WINDOW clause"));
  return statement;
}

}  // namespace vernatic::transforms
