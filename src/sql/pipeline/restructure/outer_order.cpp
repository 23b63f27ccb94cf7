// The ORDER BY and row limits of a query that a pass makes the derived table _t of a new outer
// query: a limit applied inside, before the outer filter, would keep the wrong rows, and an order
// inside would not order the result.
#include <optional>
#include <string>
#include <utility>

#include "sql/pipeline/restructure/build.hpp"

namespace vernatic::restructure {
namespace {

bool same_name(const Identifier& a, const Identifier& b) {
  return a.quoted || b.quoted ? a.name == b.name : iequals(a.name, b.name);
}

// The column of _t that holds `key`, a value the inner projection `items` selects: a column of
// the projection by its name (any column under a plain star), an aliased value or an alias by
// the alias.
std::optional<Expression> exposed_column(const std::vector<Expression>& items, const Expression& key) {
  const Column* wanted = key.get_if<Kind::Column>();
  for (const Expression& item : items) {
    if (const Alias* a = item.get_if<Kind::Alias>()) {
      if ((wanted && !wanted->table() && same_name(wanted->name, a->alias)) || a->this_ == key)
        return column(a->alias.name);
    } else if (const Column* c = item.get_if<Kind::Column>(); c && wanted) {
      if (same_name(c->name, wanted->name) &&
          (!wanted->table() || !c->table() || same_name(*wanted->table(), *c->table()))) {
        Column out;
        out.name = c->name;
        return Expression::make<Kind::Column>(std::move(out));
      }
    } else if (const Star* star = item.get_if<Kind::Star>(); star && wanted && !star->table && !star->except &&
                                                               !star->replace && !star->rename) {
      // A plain star selects every column of the FROM list under its own name.
      Column out;
      out.name = wanted->name;
      return Expression::make<Kind::Column>(std::move(out));
    }
  }
  return std::nullopt;
}

// `x IS NULL`, the key that spells out null ordering for targets without NULLS FIRST/LAST, over
// the column of _t that holds x.
std::optional<Expression> exposed_key(const std::vector<Expression>& items, const Expression& key) {
  if (std::optional<Expression> c = exposed_column(items, key)) return c;
  const IsNull* n = key.get_if<Kind::IsNull>();
  if (!n) return std::nullopt;
  std::optional<Expression> operand = exposed_column(items, n->this_);
  if (!operand) return std::nullopt;
  Expression out = key.clone();
  out.get<Kind::IsNull>().this_ = std::move(*operand);
  return out;
}

bool has_row_limit(const Select& s) { return s.limit || s.offset || s.fetch || s.top; }

}  // namespace

Expression outer_column(const Expression& item) {
  if (const Alias* a = item.get_if<Kind::Alias>()) {
    Column c;
    c.name = a->alias;
    return Expression::make<Kind::Column>(std::move(c));
  }
  // A qualified column is read from _t by its name alone: its table is not in scope outside.
  if (const Column* c = item.get_if<Kind::Column>(); c && c->table()) {
    Column out;
    out.name = c->name;
    return Expression::make<Kind::Column>(std::move(out));
  }
  return item.clone();
}

void name_derived_values(std::vector<Expression>& items) {
  std::size_t position = 0;
  for (Expression& item : items) {
    ++position;
    if (item.is(Kind::Column) || item.is(Kind::Alias) || item.is(Kind::Star) || item.is(Kind::Literal) ||
        item.is(Kind::Null))
      continue;
    Expression value = std::move(item);
    item = alias(std::move(value), "_c" + std::to_string(position));
  }
}

OrderMove move_order_outward(Select& inner, Select& outer, std::size_t keys, bool keep_order_inside) {
  std::optional<OrderBy> order;
  if (inner.order_by) {
    const std::vector<Ordered>& items = inner.order_by->expressions;
    const std::size_t n = keys < items.size() ? keys : items.size();
    order.emplace();
    for (std::size_t i = 0; i < n && order; ++i) {
      const Expression& key = items[i].this_;
      std::optional<Expression> exposed;
      if (key.is(Kind::Literal)) exposed = key.clone();  // a position: _t's columns keep theirs
      else exposed = exposed_key(inner.expressions, key);
      if (!exposed) {
        order.reset();
        break;
      }
      Ordered o = clone(items[i]);
      o.this_ = std::move(*exposed);
      order->expressions.push_back(std::move(o));
    }
  }
  if (inner.order_by && !order) {
    if (has_row_limit(inner)) return OrderMove::Refused;
    if (!keep_order_inside) inner.order_by.reset();
    return OrderMove::Kept;
  }
  if (order) outer.order_by = std::move(order);
  inner.order_by.reset();
  outer.limit = std::exchange(inner.limit, std::nullopt);
  outer.offset = std::exchange(inner.offset, std::nullopt);
  outer.fetch = std::exchange(inner.fetch, std::nullopt);
  outer.top = std::exchange(inner.top, std::nullopt);
  return OrderMove::Moved;
}

}  // namespace vernatic::restructure
