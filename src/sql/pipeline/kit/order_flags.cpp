// A sort key's NULLS FIRST / LAST stated where the target places NULL rows otherwise: a null test
// key before it, the clause itself dropped.
#include <span>
#include <utility>
#include <vector>

#include "sql/ast/for_each_child.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/passes.hpp"
#include "sql/pipeline/kit/shared_nodes.hpp"

namespace vernatic::dialects {

// A null test of the number itself would be a constant and leave the NULL rows where they were.
const Expression* positional_item(const Expression& key, std::span<const Expression> projection) {
  // Brackets and stacked signs fold into the number: (2) and -(-1) are places too.
  const Expression* at = &key;
  bool negated = false;
  while (true) {
    if (const Paren* p = at->get_if<Kind::Paren>()) at = &p->this_;
    else if (const UnaryOp* n = at->get_if<Kind::Neg>()) {
      at = &n->this_;
      negated = !negated;
    } else break;
  }
  const Literal* lit = at->get_if<Kind::Literal>();
  const auto* number = lit ? lit->get_if<Literal::Number>() : nullptr;
  if (!number || negated || projection.empty()) return nullptr;
  const std::string_view digits = number->_0;
  if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return nullptr;
  std::size_t n = 0;
  for (char c : digits) n = n * 10 + static_cast<std::size_t>(c - '0');
  if (n == 0 || n > projection.size()) return nullptr;
  const Expression& item = projection[n - 1];
  if (item.is(Kind::Star)) return nullptr;
  if (const Alias* a = item.get_if<Kind::Alias>()) return &a->this_;
  return &item;
}

namespace {

// Whether the item computes an aggregate or a window function of its own query.
bool holds_aggregate_or_window(const Expression& item) {
  std::vector<const Expression*> work{&item};
  while (!work.empty()) {
    const Expression* x = work.back();
    work.pop_back();
    if (is_aggregate_node(*x) || x->is(Kind::WindowFunction)) return true;
    if (is_own_scope(*x)) continue;
    for_each_child(*x, [&work](const Expression& child) { work.push_back(&child); });
  }
  return false;
}

// The aggregate or window item a sort key names by its alias (ORDER BY n DESC where n is
// COUNT(*)), or null: MySQL refuses such an alias inside an expression, so the null test reads
// the item itself, which the key stands for.
const Expression* aliased_aggregate(const Expression& key, std::span<const Expression> projection) {
  const Column* c = key.get_if<Kind::Column>();
  if (!c || c->table()) return nullptr;
  for (const Expression& item : projection) {
    const Alias* a = item.get_if<Kind::Alias>();
    if (a && normalise::iequals(a->alias.name, c->name.name) && holds_aggregate_or_window(a->this_)) return &a->this_;
  }
  return nullptr;
}

}  // namespace

bool apply_order_flag_to_items(std::vector<Ordered>& items, DialectType d, std::span<const Expression> projection,
                               bool aggregate_aliases) {
  // The generator reads the same placement when it drops a NULLS clause that restates it.
  const NullOrdering placement = dialect_semantics(d).null_ordering;
  const auto needs_test = [placement](const Ordered& item) {
    if (!item.nulls_first) return false;
    const bool first = *item.nulls_first;
    switch (placement) {
      case NullOrdering::NullsLast: return first;
      case NullOrdering::NullsLarge: return first != item.desc;
      case NullOrdering::NullsSmall: return first == item.desc;
    }
    return false;
  };
  // Most keys need no null test: their placement is dropped where they stand, and the list is
  // rebuilt only when a test goes in before a key.
  bool any_test = false;
  for (const Ordered& item : items) any_test = any_test || needs_test(item);
  if (!any_test) {
    for (Ordered& item : items) item.nulls_first.reset();
    return false;
  }
  bool inserted = false;
  std::vector<Ordered> out;
  out.reserve(items.size() + 1);
  for (Ordered& item : items) {
    if (!item.nulls_first) {
      out.push_back(std::move(item));
      continue;
    }
    const bool extra = needs_test(item);
    const bool first = *item.nulls_first;
    item.nulls_first.reset();
    if (extra) {
      IsNull test;
      const Expression* named = positional_item(item.this_, projection);
      if (!named && aggregate_aliases) named = aliased_aggregate(item.this_, projection);
      test.this_ = named ? named->clone() : item.this_.clone();
      test.not_ = first;
      Ordered key;
      key.this_ = Expression::make<Kind::IsNull>(std::move(test));
      out.push_back(std::move(key));
      inserted = true;
    }
    out.push_back(std::move(item));
  }
  items = std::move(out);
  return inserted;
}

}  // namespace vernatic::dialects
