// An UPDATE whose FROM names its own target again (by the target's alias, or by its table name
// where FROM gives it none) updates that FROM item's rows. Elsewhere the target named in FROM is
// a second copy of the table joined to the first, which updates every row with any joined value:
// the target comes out of FROM, its inner joins' conditions go to WHERE.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/pipeline/restructure/build.hpp"
#include "sql/pipeline/restructure/restructure.hpp"

namespace vernatic::transforms {

using namespace restructure;

namespace {

std::string_view name_read(const TableRef& t) { return t.alias ? t.alias->name : t.name.name; }

bool names_target(const Expression& item, const Update& u) {
  const TableRef* t = item.get_if<Kind::Table>();
  return t && iequals(name_read(*t), u.table.name.name);
}

// Whether the UPDATE's target names a FROM item or a table joined to them.
bool target_in_from(const Update& u) {
  if (u.table.alias || u.table.schema || !u.from_clause) return false;
  for (const Expression& item : u.from_clause->expressions)
    if (names_target(item, u)) return true;
  for (const Join& j : u.from_joins)
    if (names_target(j.this_, u)) return true;
  return false;
}

bool inner_on_condition(const Join& j) {
  const bool inner = j.kind == JoinKind::Inner || j.kind == JoinKind::Cross || j.kind == JoinKind::Straight;
  return inner && j.using_.empty() && !j.match_condition && !j.nesting_group && !j.this_.is(Kind::JoinedTable);
}

}  // namespace

bool names_update_target_in_from(const Expression& node) {
  const Update* u = node.get_if<Kind::Update>();
  return u && target_in_from(*u);
}

Result<Expression> update_target_out_of_from(Expression statement, DialectType target, PassNote& note) {
  note.changed = false;
  Update* u = statement.get_if<Kind::Update>();
  if (!u) return statement;
  if (!target_in_from(*u)) return statement;
  for (const Join& j : u->from_joins)
    if (!inner_on_condition(j))
      return unexpected(Error::unsupported("UPDATE of a FROM item joined other than by an inner join ON a condition",
                                           dialect_name(target)));
  // Inner joins keep the rows a WHERE over their tables keeps: the tables become FROM items.
  std::vector<Expression>& items = u->from_clause->expressions;
  std::optional<Expression> condition;
  auto add = [&](Expression e) {
    condition = condition ? conjoin(std::move(*condition), std::move(e)) : and_operand(std::move(e));
  };
  for (Join& j : u->from_joins) {
    items.push_back(std::move(j.this_));
    if (j.on) add(std::move(*j.on));
  }
  u->from_joins.clear();
  if (u->where_clause) add(std::move(u->where_clause->this_));
  if (condition) u->where_clause = where_of(std::move(*condition));
  const auto at = std::ranges::find_if(items, [&](const Expression& item) { return names_target(item, *u); });
  TableRef own = std::move(at->get<Kind::Table>());
  items.erase(at);
  if (items.empty()) u->from_clause.reset();
  // The SET columns name the target's own: a qualifier naming it goes.
  const std::string reader(name_read(own));
  for (auto& [column, value] : u->set) {
    const std::string_view name = column.name;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || column.quoted) continue;
    if (!iequals(name.substr(0, dot), reader))
      return unexpected(Error::unsupported("UPDATE setting a column of another table", dialect_name(target)));
    column.name = std::string(name.substr(dot + 1));
  }
  u->table = std::move(own);
  note.changed = true;
  return statement;
}

}  // namespace vernatic::transforms
